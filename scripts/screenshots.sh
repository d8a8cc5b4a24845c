#!/usr/bin/env bash
# Takes the README's screenshots: the demo servers, two clients side by side on a private Xvfb screen, driven
# with xdotool, once in Chinese and once in English (files "<name>.png" and "<name>-en.png" in docs/screenshots).
# BUILD_DIR chooses the build (default build); SHOT_LANGUAGES the runs (default "zh en").
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build}
out=docs/screenshots
mkdir -p "$out"

bash scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target brimlo_zelk brimlo_dev_oa brimlo_screengrab brimlo_qml

# Each client's window: 990 x 663 at 100 %, slot 1 at x 0, slot 2 at x 1010 (the screen shared in two).
width=990
height=663
peer=1010

run() {
    local language=$1 suffix=""
    [ "$language" = en ] && suffix="-en"
    source scripts/demo/services.sh
    start_demo_services "$build_dir"
    local displayfile=$BRIMLO_DEMO_DIR/display
    Xvfb -displayfd 3 -screen 0 2000x700x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
    demo_pids+=($!)
    for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$displayfile")"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM

    password() { awk -v u="$1" '$1==u {print $2}' "$BRIMLO_DEMO_DIR/oa/credentials.txt"; }
    grab() { "$build_dir/bin/brimlo_screengrab" "$out/$1$suffix.png" "$2" 0 "$width" "$height"; }
    click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.6}"; }
    write() { xdotool type --delay 150 "$1"; }

    start_client() {
        local slot=$1 login=$2 home
        home=$(prepare_demo_home "client$slot" "$login")
        if [ "$language" = en ]; then
            printf '[def]\nlanguage=en\n' >>"$home/Documents/brimlo_zelk/setting.ini"
        fi
        HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share \
            "$build_dir/bin/brimlo_zelk" "--window-slot=$slot" >"$BRIMLO_DEMO_DIR/client$slot.log" 2>&1 &
        demo_pids+=($!)
    }

    # The cursor waits in the password field; a stale entry of an earlier run in the machine's shared
    # account list asks for a second Enter.
    log_in() {
        local x=$1 login=$2
        click $((x + 495)) 344 0.3
        write "$(password "$login")"
        xdotool key Return
        sleep 1.5
        xdotool key KP_Enter
        sleep 3
    }

    start_client 1 zhangsan
    start_client 2 lisi
    sleep 4
    grab login 0
    log_in 0 zhangsan
    log_in $peer lisi

    # lisi opens zhangsan from the contacts; the cursor is in the composer at once.
    click $((peer + 144)) 142
    grab contacts $peer
    click $((peer + 80)) 192 1
    write "张三，下午三点的评审会改到 302 会议室。"
    xdotool key Return
    sleep 1
    write "<b>这不是粗体</b>，只是文字。"
    xdotool key KP_Enter
    sleep 2
    grab unread 0

    # zhangsan answers.
    click 80 192 1.5
    write "收到，谢谢！"
    xdotool key Return
    sleep 2
    grab chat 0
    grab chat-peer $peer

    # The bottom buttons take two rows in English.
    local settings_button="30 643" group_button="194 643"
    if [ "$language" = en ]; then
        settings_button="63 602"
        group_button="63 642"
    fi

    # The language page of the settings.
    click $settings_button 1
    click 657 221 0.8
    grab settings 0
    xdotool key Escape
    sleep 0.5

    # zhangsan makes a group with lisi and wangwu and writes into it; lisi reads it.
    click $group_button 1
    click 495 170 0.3
    write "项目评审组"
    click 643 254 0.3
    click 643 306 0.3
    grab group-create 0
    click 619 538 4
    click 80 192 1.5
    write "大家好，评审材料已上传 OA。"
    xdotool key Return
    sleep 3
    grab group 0
    click $((peer + 80)) 192 1.5
    grab group-peer $peer

    stop_demo_services
    trap - EXIT
}

for language in ${SHOT_LANGUAGES:-zh en}; do
    run "$language"
done
