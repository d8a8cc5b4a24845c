#!/usr/bin/env bash
# Runs every benchmark several times and writes the medians, each with its baseline, to docs/benchmarks.md.
# RUNS (default 5) sets the repetitions; BUILD_DIR (default build) the build to measure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build}
runs=${RUNS:-5}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" >/dev/null

median() { sort -g | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

rows=()

# Log sink: records per second from four threads against a writer that keeps its file open.
sink=(); open=()
for _ in $(seq "$runs"); do
    read -r _ s o < <("$build_dir/bench/brimlo_bench_logsink" 5000)
    sink+=("$s"); open+=("$o")
done
s=$(printf '%s\n' "${sink[@]}" | median); o=$(printf '%s\n' "${open[@]}" | median)
rows+=("| Log sink, 4 threads | $s records/s | $o records/s (file kept open) | $(awk -v a="$s" -v b="$o" 'BEGIN {printf "%.2f", a / b}') | reported (one open and close per record by design) |")

{
    echo "# Benchmarks"
    echo
    echo "Medians of $runs runs on $(nproc) cores, $(date -u +%Y-%m-%d). Produced by \`bench/run.sh\`."
    echo
    echo "| Benchmark | Client | Baseline | Ratio | Target |"
    echo "|---|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
} > docs/benchmarks.md
cat docs/benchmarks.md
