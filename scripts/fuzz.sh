#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined sanitizers) and runs each for a bounded
# time on its corpus (fuzz/corpus/<target>/). FUZZ_SECONDS per target, default 30. New crashes are kept
# under build-fuzz/crashes/ and make the script fail; add them to the corpus as regression cases.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}

CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DBRIMLO_FUZZ=ON -DBRIMLO_BUILD_TESTS=OFF -DBRIMLO_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target brimlo_fuzzers

mkdir -p "$build_dir/crashes"
export QT_QPA_PLATFORM=offscreen
# Full unwinding lets the leak suppressions see the frames inside Qt, whose libraries keep no frame pointers.
export ASAN_OPTIONS=${ASAN_OPTIONS:-fast_unwind_on_malloc=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/fuzz/lsan.supp:print_suppressions=0}
status=0
for target in "$build_dir"/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=fuzz/corpus/$name
    work=$(mktemp -d)
    mkdir -p "$corpus"
    echo "== $name (${seconds}s)"
    if ! "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$build_dir/crashes/$name-" "$work" "$corpus" >"$build_dir/$name.log" 2>&1; then
        echo "$name found a failure:"; tail -n 40 "$build_dir/$name.log"; status=1
    fi
    rm -rf "$work"
done
exit $status
