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
click 1150 155
grab contacts 1000
click 1150 205
click 1640 560 0.3
xdotool type --delay 80 "张三，下午三点的评审会改到 302 会议室。"
xdotool key Return
sleep 1
xdotool type --delay 80 "<b>这不是粗体</b>，只是文字。"
xdotool key Return
sleep 2
grab unread 0

# zhangsan answers.
click 150 205 1
click 640 560 0.3
xdotool type --delay 80 "收到，谢谢！"
xdotool key Return
sleep 2
grab chat 0
grab chat-peer 1000

click 32 640 1
grab settings 0
xdotool key Escape
sleep 0.5

# zhangsan sends lisi a piece of the screen: the capture tool, a dragged rectangle, a double click.
click 150 205 1
click 410 537 1.5
xdotool mousemove 1020 60 mousedown 1 mousemove 1300 200 mousemove 1500 300 mouseup 1
sleep 0.5
xdotool mousemove 1250 180 click --repeat 2 --delay 80 1
sleep 4
grab picture 0
grab picture-peer 1000

# zhangsan makes a group with lisi and wangwu.
click 200 640 1
grab group-create 0
click 490 166 0.3
xdotool type --delay 80 "项目评审组"
click 641 248 0.3
click 641 300 0.3
grab group-create 0
click 617 538 4
click 150 205 1.5
click 640 560 0.3
xdotool type --delay 80 "大家好，评审材料已上传 OA。"
xdotool key Return
sleep 3
grab group 0
click 1150 205 1.5
grab group-peer 1000

# The OA page that adds members, in a web window of its own (1000 x 600, centred).
xdotool mousemove 850 26 click 1
sleep 4
"$build_dir/bin/brimlo_screengrab" "$out/oa-group-page.png" 500 50 1000 600
click 545 180 0.3
click 556 235 4
grab group-added 0
