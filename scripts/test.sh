#!/usr/bin/env bash
# Builds the client and runs every test, headless. Extra arguments go to ctest (e.g. -R tst_logsink).
# BUILD_DIR (default build), BRIMLO_SANITIZE (address or thread) choose the build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/install-deps.sh

build_dir=${BUILD_DIR:-build}
sanitize=${BRIMLO_SANITIZE:-}
cmake -S . -B "$build_dir" -G Ninja -DBRIMLO_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir"

# Display and audio stand-ins shared by the tests of this run.
source scripts/test-services.sh
start_test_services

cd "$build_dir"
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
