#!/usr/bin/env bash
# Runs every benchmark several times and writes the medians, each with its baseline from the same run,
# to docs/benchmarks.md. RUNS (default 5) sets the repetitions, BUILD_DIR (default build-bench) the
# Release build to measure, UPLOAD_MIB and DOWNLOAD_MIB (default 1024) the transfer sizes.
# Needs Xvfb, prosody, nginx and curl (scripts/install-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build-bench}
runs=${RUNS:-5}
upload_mib=${UPLOAD_MIB:-1024}
download_mib=${DOWNLOAD_MIB:-1024}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" >/dev/null

source scripts/test-services.sh
start_test_services
export DISPLAY=${BRIMLO_TEST_DISPLAY:-}

median() { sort -g | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
# "<median> (<min>–<max>)" of the numbers on standard input, with the given number of decimals.
spread() {
    sort -g | awk -v d="${1:-0}" '{a[NR]=$1} END {
        m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2
        f = "%." d "f"
        printf f " (" f "–" f ")", m, a[1], a[NR]}'
}
load() { cut -d' ' -f1-3 /proc/loadavg; }

# Runs a benchmark program RUNS times; each run prints "<name> <v1> <v2> ...". Every second run gets
# the argument in $alternate (if set) appended, which swaps the order of client and baseline. Sets col[i]
# to the median of column i (1-based, after the name), cell[i] to "<median> (<min>–<max>)", and keeps
# the runs' lines in $runs_file for per-run ratios.
declare -a col cell
runs_file="$build_dir/bench.runs"
run_bench() {
    : >"$runs_file"
    for i in $(seq "$runs"); do
        local extra=()
        if [ -n "${alternate:-}" ] && [ $((i % 2)) -eq 0 ]; then
            extra=("$alternate")
        fi
        "$@" "${extra[@]}" 2>>"$build_dir/bench.log" | tail -n 1 >>"$runs_file"
    done
    col=()
    cell=()
    local columns; columns=$(awk '{print NF; exit}' "$runs_file")
    for i in $(seq 2 "$columns"); do
        col[$((i - 1))]=$(awk -v c="$i" '{print $c}' "$runs_file" | median)
        cell[$((i - 1))]=$(awk -v c="$i" '{print $c}' "$runs_file" | spread 0)
    done
}
# The per-run ratio of columns a and b of the last run_bench: "<median> (<min>–<max>)".
ratio() {
    awk -v a="$(($1 + 1))" -v b="$(($2 + 1))" '$b > 0 {printf "%.4f\n", $a / $b}' "$runs_file" | spread 2
}
kib_as_mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
mib_ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# The server's share of a core during a burst, with a note when it is the limit.
server_note() {
    if awk -v c="$1" 'BEGIN {exit !(c >= 90)}'; then
        echo "prosody ${2} % of a core: bound by the server"
    else
        echo "prosody ${2} % of a core"
    fi
}

rows=()
: >"$build_dir/bench.log"

load_before=$(load)

# Log sink: records per second from four threads against a writer that keeps its file open; the same
# records, the same clock; each measured twice per run, in both orders. Then against a writer that only
# opens, appends and closes per record, as the sink must.
run_bench "$build_dir/bench/brimlo_bench_logsink" 5000
rows+=("| Log sink, 4 threads | ${cell[1]} records/s | ${cell[2]} records/s (file kept open) | $(ratio 1 2) | ≥ 0.8 |")
rows+=("| Log sink, 4 threads, against its floor | ${cell[1]} records/s | ${cell[3]} records/s (open, append, close per record, nothing else) | $(ratio 1 3) | reported |")
rows+=("| The floor itself: open, append, close per record against the file kept open | ${cell[3]} records/s | ${cell[2]} records/s (file kept open) | $(ratio 3 2) | reported: the most a sink that opens and closes per record reaches |")

# Upload to the development OA server: the client's streamed multipart post against curl posting the same
# body; then to a loopback sink that only reads the body, which shows the client's own limit.
run_bench "$build_dir/bench/brimlo_bench_upload" "$upload_mib"
rows+=("| Upload ${upload_mib} MiB to the development OA server, throughput | ${cell[1]} MB/s | ${cell[2]} MB/s (curl) | $(ratio 1 2) | ≥ 0.8 |")
rows+=("| Upload ${upload_mib} MiB, peak RSS growth | $(kib_as_mib "${col[3]}") MiB | — | — | < 32 MiB |")
run_bench "$build_dir/bench/brimlo_bench_upload" "$upload_mib" sink
rows+=("| Upload ${upload_mib} MiB to a loopback sink, throughput | ${cell[1]} MB/s | ${cell[2]} MB/s (curl) | $(ratio 1 2) | reported |")

# Download from nginx on loopback against curl fetching the same file, twice each in both orders; the
# peak memory once more with a sixteenth of the size shows whether it depends on the size.
run_bench "$build_dir/bench/brimlo_bench_download" "$download_mib"
rows+=("| Download ${download_mib} MiB, throughput | ${cell[1]} MB/s | ${cell[2]} MB/s (curl) | $(ratio 1 2) | ≥ 0.9 |")
large_peak=${col[3]}
run_bench "$build_dir/bench/brimlo_bench_download" $((download_mib / 16))
rows+=("| Download, peak RSS growth | $(kib_as_mib "$large_peak") MiB for ${download_mib} MiB | $(kib_as_mib "${col[3]}") MiB for $((download_mib / 16)) MiB | $(mib_ratio "$large_peak" "${col[3]}") | independent of the size (≈ 1) |")

# One-to-one and room messages through prosody against plain gloox clients that put the same stanzas on
# the wire: latency, then a 10 000 burst. Baseline and client take turns at going first.
if [ -x "$build_dir/bench/brimlo_bench_chat" ]; then
    for kind in single group; do
        alternate=client-first run_bench "$build_dir/bench/brimlo_bench_chat" "$kind"
        label=$([ "$kind" = single ] && echo "One-to-one" || echo "Room of 20")
        rows+=("| $label latency p50 | ${cell[1]} µs | ${cell[7]} µs (plain gloox) | $(ratio 1 7) | ≤ 1.2 |")
        rows+=("| $label latency p99 | ${cell[2]} µs | ${cell[8]} µs (plain gloox) | $(ratio 2 8) | ≤ 1.2 |")
        rows+=("| $label burst of 10 000 | ${cell[3]} msgs/s, ${col[4]} delivered, ${col[5]} duplicated; $(server_note "${col[6]}" "${cell[6]}") | ${cell[9]} msgs/s, ${col[10]} delivered, ${col[11]} duplicated; $(server_note "${col[12]}" "${cell[12]}") | $(ratio 3 9) | ≥ 0.8, all delivered, none duplicated |")
    done
fi

# Start-up to the first frame and idle memory, against a minimal QML application with the same front end.
if [ -n "$DISPLAY" ]; then
    run_bench "$build_dir/bench/brimlo_bench_startup"
    rows+=("| Start-up to first frame | ${cell[1]} ms | ${cell[2]} ms (minimal QML application) | $(ratio 1 2) | ≤ 1.3 |")
    rows+=("| Idle memory (RSS) | $(kib_as_mib "${col[3]}") MiB | $(kib_as_mib "${col[4]}") MiB | $(mib_ratio "${col[3]}" "${col[4]}") | ≤ 1.3 |")
fi

# A large organisation generated by the development OA server, shown by the front end's session objects
# and delegates against plain list views with the same rows and fonts (offscreen, software renderer; every
# measurement in a process of its own).
scale_rows() {
    local messages=$1
    alternate=baseline-first run_bench "$build_dir/bench/brimlo_bench_scale" "$messages"
    if [ "$messages" -eq 100000 ]; then
        rows+=("| Contacts of 10 000 users, from the reply to the rows shown | ${cell[1]} ms | ${cell[2]} ms (plain ListView) | $(ratio 1 2) | ≤ 1.5 |")
        rows+=("| Message arrival to its bubble, 1 000 conversations listed | $(awk '{print $4}' "$runs_file" | spread 1) ms | $(awk '{print $5}' "$runs_file" | spread 1) ms (plain ListView) | $(ratio 3 4) | ≤ 1.5 |")
    fi
    local client ratio_cell
    if awk '$6 == 0 {found = 1} END {exit !found}' "$runs_file"; then
        client="not scrolled through within 180 s"
        ratio_cell="—"
    else
        client="$(kib_as_mib "${col[5]}") MiB"
        ratio_cell=$(ratio 5 6)
    fi
    rows+=("| Peak memory after scrolling through ${messages} messages, fetched in pages (process VmHWM) | $client | $(kib_as_mib "${col[6]}") MiB (plain ListView) | $ratio_cell | ≤ 1.5 |")
}
scale_rows 100000

# The list search over 10 000 users against the search before its name index (one process, taking turns).
run_bench "$build_dir/bench/brimlo_bench_search"
rows+=("| List search of 10 000 users, first letter after a message arrived (Chinese names) | $(awk '{print $2}' "$runs_file" | spread 2) ms | $(awk '{print $3}' "$runs_file" | spread 2) ms (JavaScript over names and initials) | $(ratio 1 2) | reported |")
rows+=("| List search of 10 000 users, each further letter (Chinese names) | $(awk '{print $4}' "$runs_file" | spread 2) ms | $(awk '{print $5}' "$runs_file" | spread 2) ms (JavaScript over names and initials) | $(ratio 3 4) | reported |")
rows+=("| List search of 10 000 users, each further letter (generated organisation) | $(awk '{print $8}' "$runs_file" | spread 2) ms | $(awk '{print $9}' "$runs_file" | spread 2) ms (JavaScript over names and initials) | $(ratio 7 8) | reported |")
load_after=$(load)

{
    echo "# Benchmarks"
    echo
    echo "Medians of $runs runs, with the lowest and highest in parentheses, on $(nproc) cores (load average"
    echo "$load_before at the start, $load_after at the end), $(date -u +%Y-%m-%d), Release build of commit"
    echo "$(git rev-parse --short HEAD). Produced by \`bench/run.sh\`; every baseline was measured in the same run"
    echo "as its client figure, and a ratio is the median of the runs' own ratios (client / baseline; for times and"
    echo "memory, lower is better)."
    echo
    echo "| Benchmark | Client | Baseline | Ratio | Target |"
    echo "|---|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
    cat <<'NOTES'

## Reading the table

- Chat baselines are plain gloox clients that put the same stanzas on the wire as the client: its payload
  text, for one-to-one messages the thread element and id of a new message session, and in rooms a
  room-information request by sender and receiver after a room message they receive, at most one a second
  per room as the client asks. Their sockets have the client's settings (no Nagle, an immediate ACK after every read), so neither side waits on TCP timers.
  What the baselines leave out is the client's own work, all of it required of it: the session per sent
  message, the session and two filters the receiver makes per message, the log records with one open and
  close each, the message tone, the payload rewrite, and the queued hand-over from the receive thread to the
  GUI thread. Sends leave from the calling thread while the receive loop waits, as the baseline's do.
- Arrival is stamped when a body reaches the receiving code: the front end's slot for the client, the
  receive thread for the baseline; nothing is parsed before. Baseline and client take turns at going first.
- Latency is measured 5 ms apart one-to-one and 20 ms apart in rooms: a room message costs the server
  twenty deliveries (and at most once a second two room-information answers), and at 5 ms the latencies of
  both sides measured the server's queue. The bursts show what the server manages: its share of one core during the burst is given,
  and at 90 % or more the row is bound by the server, not by the client.
- Log sink: every record is appended with its own open and close, so that it is in the file when the call
  returns (a crash of the program loses nothing already logged) and a log file that was deleted, moved or rotated meanwhile
  is made again by the next record. The second row compares the sink with a writer that does only that (same
  lock, same clock, same records, one write of one prepared buffer): as fast as such a sink can be. The third
  row is that writer against the one that keeps its file open: the ceiling for any sink under this rule.
- Upload to the development OA server: that server writes each body to a spool file and then copies the file
  part out, so both sides are bound by its disk. The sink row shows the client's own limit.
- Scale: the development OA server generates the organisation (`--scale`); the client side is the front
  end's own `Contacts`, `Conversations` and `MessageList` with its delegates, fed with the server's replies;
  the baseline parses the same replies into plain ListModels shown by plain ListViews with the same texts
  and fonts; each measurement is a process of its own, offscreen with the software renderer. The long
  conversation opens with its newest page of 50; the view goes up 48 rows at a time, and at the top the
  next older page of 50 is fetched (for the client through its own archive paging) and put in above, until
  the start; then it goes down to the end in the same steps. The baseline's pages are the same texts.
- List search: the front end's `Search` with its name index (full pinyin of every reading, initials, login
  names and ids) against the search it replaced, which matched names and their initials in JavaScript on
  every letter; 10 000 users of whom 1 000 are conversations, queries typed a letter at a time (see
  bench/search_bench.cpp). The first letter of a search takes the lists anew when they changed (here a
  message arrived before each query).
- Every figure depends on the load of the machine (the load average is in the heading); compare ratios, not
  absolute values, and read each beside its spread.
NOTES
} >docs/benchmarks.md
cat docs/benchmarks.md
