#!/usr/bin/env bash
# Builds the client and runs every test, headless. Extra arguments go to ctest (e.g. -R tst_logsink).
# BUILD_DIR (default build), BRIMLO_SANITIZE (address or thread) choose the build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/install-deps.sh

build_dir=${BUILD_DIR:-build}
sanitize=${BRIMLO_SANITIZE:-}
# Sanitizer reports end the run; the suppression files cover reports inside Qt, gloox and system libraries.
case "$sanitize" in
address)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_init_order=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$here/tests/ubsan.supp}
    ;;
thread)
    export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1:ignore_noninstrumented_modules=1:halt_on_error=1:suppressions=$here/tests/tsan.supp}
    ;;
esac
cmake -S . -B "$build_dir" -G Ninja -DBRIMLO_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir"

# Display and audio stand-ins shared by the tests of this run.
source scripts/test-services.sh
start_test_services

cd "$build_dir"
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
