#!/usr/bin/env bash
# Takes the README's screenshots: the demo servers, two clients on a private Xvfb screen, driven with xdotool.
# Writes docs/screenshots/*.png. BUILD_DIR chooses the build (default build).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build}
out=docs/screenshots
mkdir -p "$out"

bash scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target brimlo_zelk brimlo_dev_oa brimlo_screengrab brimlo_qml

source scripts/demo/services.sh
start_demo_services "$build_dir"

displayfile=$BRIMLO_DEMO_DIR/display
Xvfb -displayfd 3 -screen 0 2000x700x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
demo_pids+=($!)
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$displayfile")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

password() { awk -v u="$1" '$1==u {print $2}' "$BRIMLO_DEMO_DIR/oa/credentials.txt"; }
grab() { "$build_dir/bin/brimlo_screengrab" "$out/$1.png" "$2" 0 980 660; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.6}"; }

start_client() {
    local slot=$1 login=$2 home
    home=$(prepare_demo_home "client$slot" "$login")
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share \
        "$build_dir/bin/brimlo_zelk" "--window-slot=$slot" >"$BRIMLO_DEMO_DIR/client$slot.log" 2>&1 &
    demo_pids+=($!)
}

# Slot 1 lies at x 0, slot 2 at x 1000.
log_in() {
    local x=$1 login=$2
    click $((x + 490)) 344 0.3
    xdotool type --delay 20 "$(password "$login")"
    xdotool key Return
    sleep 1.5
    # A stale entry of an earlier run in the shared account list asks for a second click.
    xdotool key Return
    sleep 2.5
}

start_client 1 zhangsan
start_client 2 lisi
sleep 3
grab login 0
log_in 0 zhangsan
log_in 1000 lisi
grab main 0

# lisi opens zhangsan from the contacts and writes.
click 1150 106
grab contacts 1000
click 1150 156
click 1640 560 0.3
xdotool type --delay 80 "张三，下午三点的评审会改到 302 会议室。"
xdotool key Return
sleep 1
xdotool type --delay 80 "<b>这不是粗体</b>，只是文字。"
xdotool key Return
sleep 2
grab unread 0

# zhangsan answers.
click 150 156 1
click 640 560 0.3
xdotool type --delay 80 "收到，谢谢！"
xdotool key Return
sleep 2
grab chat 0
grab chat-peer 1000

click 32 640 1
grab settings 0
