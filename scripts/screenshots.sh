#!/usr/bin/env bash
# Takes the README's screenshots: the demo servers, two clients side by side on a private Xvfb screen, driven
# with xdotool, once in Chinese and once in English (files "<name>.png" and "<name>-en.png" in docs/screenshots).
# A desktop notification service of the development tools runs on a private session bus and draws the notices
# it receives; the 200 % and narrow shots start the first client again on a scaled or a small screen.
# BUILD_DIR chooses the build (default build); SHOT_LANGUAGES the runs (default "zh en").
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=${BUILD_DIR:-build}
out=docs/screenshots
mkdir -p "$out"

bash scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target brimlo_zelk brimlo_dev_oa brimlo_screengrab brimlo_notification_view \
    brimlo_qml

# Each client's window: 990 x 663 at 100 %, slot 1 at x 0, slot 2 at x 1010 (the screen's width shared in two).
width=990
height=663
peer=1010
screen_width=2000
screen_height=1400

# Starts an Xvfb screen of the given size (in this shell, so that it is stopped with the demo) and points
# DISPLAY at it.
start_screen() {
    local size=$1 file
    file=$(mktemp "$BRIMLO_DEMO_DIR/display-XXXXXX")
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$file" >/dev/null 2>&1 &
    demo_pids+=($!)
    for _ in $(seq 100); do [ -s "$file" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$file")"
}

# Messages of earlier days in the archive of zhangsan and wangwu, posted as the clients post theirs.
seed_archive() {
    local zhangsan wangwu
    session_of() {
        curl -s "$BRIMLO_DEMO_OA_URL/login?user=$1&password=$(password "$1")" |
            sed -n 's/.*"JSESSIONID1":"\([0-9a-f]*\)".*/\1/p'
    }
    post() {  # session, to (user id), time, text
        local hex
        hex=$(printf '%s' "$4" | od -An -tx1 | tr -d ' \n')
        curl -s -o /dev/null -X POST -b "JSESSIONID1=$1" --data '' \
            "$BRIMLO_DEMO_OA_URL/messages/post?to=$2&kind=user&type=text&data=$hex&uuid=seed-$RANDOM$RANDOM&time=$3"
    }
    zhangsan=$(session_of zhangsan)
    wangwu=$(session_of wangwu)
    post "$wangwu" 1 "$(date -d '2025-11-03 09:12' +%s)" "张三，去年的预算表放在 OA 的财务目录里了。"
    post "$zhangsan" 3 "$(date -d '2025-11-03 09:20' +%s)" "收到，我先看看预算表。"
    post "$wangwu" 1 "$(date -d '3 days ago 10:05' +%s)" "下周的预算评审定在周一上午。"
    post "$zhangsan" 3 "$(date -d 'yesterday 16:40' +%s)" "预算评审的材料已经准备好了。"
    post "$wangwu" 1 "$(date -d 'yesterday 17:02' +%s)" "好的，辛苦！"
}

run() {
    local language=$1 suffix=""
    [ "$language" = en ] && suffix="-en"
    source scripts/demo/services.sh
    start_demo_services "$build_dir"
    start_screen "${screen_width}x${screen_height}"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
    # A private session bus for the clients; the notification service joins it only for its own shot.
    dbus-daemon --session --nofork --print-address 4 4>"$BRIMLO_DEMO_DIR/bus" >/dev/null 2>&1 &
    demo_pids+=($!)
    for _ in $(seq 100); do [ -s "$BRIMLO_DEMO_DIR/bus" ] && break; sleep 0.05; done
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$BRIMLO_DEMO_DIR/bus")

    password() { awk -v u="$1" '$1==u {print $2}' "$BRIMLO_DEMO_DIR/oa/credentials.txt"; }
    grab() { "$build_dir/bin/brimlo_screengrab" "$out/$1$suffix.png" "$2" "${3:-0}" "${4:-$width}" "${5:-$height}"; }
    click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.6}"; }
    write() { xdotool type --delay 200 "$1"; }
    key() { xdotool key "$@"; sleep 0.4; }

    declare -A client_pid
    start_client() {
        local slot=$1 login=$2 home
        shift 2
        home=$BRIMLO_DEMO_DIR/client$slot
        if [ ! -d "$home" ]; then
            home=$(prepare_demo_home "client$slot" "$login")
            if [ "$language" = en ]; then
                printf '[def]\nlanguage=en\n' >>"$home/Documents/brimlo_zelk/setting.ini"
            fi
        fi
        env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
            XDG_DATA_HOME="$home/.local/share" "$@" "$build_dir/bin/brimlo_zelk" "--window-slot=$slot" \
            >>"$BRIMLO_DEMO_DIR/client$slot.log" 2>&1 &
        demo_pids+=($!)
        client_pid[$slot]=$!
    }
    stop_client() {
        kill "${client_pid[$1]}" 2>/dev/null || true
        wait "${client_pid[$1]}" 2>/dev/null || true
    }

    # The cursor waits in the password field (x, y: its centre); a stale entry of an earlier run in the
    # machine's shared account list asks for a second Enter.
    log_in() {
        local x=$1 y=$2 login=$3
        click "$x" "$y" 0.3
        write "$(password "$login")"
        xdotool key Return
        sleep 1.5
        xdotool key KP_Enter
        sleep 3
    }

    # The search field (Ctrl+F) finds a conversation, a contact or a group; Enter opens the first hit.
    open_by_search() {
        key ctrl+f
        write "$1"
        sleep 0.6
        key Return
        sleep 1
    }

    # Clicks at x, y and waits (up to 20 s) for a window that was not on the screen before; prints its id.
    click_for_window() {
        local before window
        before=$(xdotool search --onlyvisible --name . 2>/dev/null | sort)
        click "$1" "$2" 0.2
        for _ in $(seq 100); do
            window=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name . 2>/dev/null | sort) | head -n1)
            [ -n "$window" ] && break
            sleep 0.2
        done
        echo "$window"
    }

    # Activates a tool button of the composer by Shift+Tab from the message input (1: the last button).
    composer_button() {
        local x=$1 steps=$2
        click $((x + 640)) 593 0.3
        for _ in $(seq "$steps"); do xdotool key shift+Tab; done
        key space
    }

    seed_archive
    start_client 1 zhangsan
    start_client 2 lisi
    sleep 4
    grab login 0
    log_in 495 344 zhangsan
    log_in $((peer + 495)) 344 lisi

    # lisi opens zhangsan from the contacts; the cursor is in the composer at once.
    click $((peer + 144)) 142
    grab contacts $peer
    click $((peer + 80)) 192 1
    write "张三，下午三点的评审会改到 302 会议室。"
    key Return
    sleep 1
    write "<b>这不是粗体</b>，只是文字。详情见 https://oa.example.com/notice/302"
    key KP_Enter
    sleep 2
    grab unread 0

    # zhangsan answers.
    click 80 192 1.5
    write "收到，谢谢！"
    key Return
    sleep 2
    grab chat 0
    grab chat-peer $peer

    # lisi is looking at another window: the next message is a notice on the desktop.
    "$build_dir/bin/brimlo_notification_view" &
    local notices=$!
    demo_pids+=($notices)
    sleep 1
    click 640 593 1
    write "会议纪要我晚点发到群里。"
    key Return
    sleep 2
    grab notification $peer
    kill "$notices"
    sleep 0.5

    # A picture and a file through the composer's buttons and the file dialog (the path typed in).
    local pictures=$BRIMLO_DEMO_DIR/pictures
    mkdir -p "$pictures"
    sox -n -r 16000 -n synth 4 sine 200-6000 sine 3000-500 remix - spectrogram -x 480 -y 257 -t '' -c '' \
        -o "$pictures/频谱分析.png"
    head -c 48000 /dev/urandom >"$pictures/评审材料.pdf"
    composer_button 0 4
    sleep 1
    write "$pictures/频谱分析.png"
    key Return
    sleep 3
    composer_button 0 5
    sleep 1
    write "$pictures/评审材料.pdf"
    key Return
    sleep 4
    grab file-picture 0
    click $((peer + 80)) 192 2
    grab file-picture-peer $peer

    # The emoji picker of the composer.
    composer_button 0 6
    sleep 0.8
    grab emoji 0
    key Escape

    # Screen capture: the overlay over the whole screen, a selection dragged out with its buttons.
    composer_button 0 3
    sleep 1.5
    xdotool mousemove 300 70 mousedown 1
    sleep 0.2
    xdotool mousemove 600 150
    sleep 0.2
    xdotool mousemove 960 260 mouseup 1
    sleep 0.8
    grab screen-capture 0
    key Escape
    key Escape
    sleep 0.5

    # The bottom buttons take two rows in English.
    local settings_button="30 643" workbench_button="108 643" group_button="194 643"
    if [ "$language" = en ]; then
        settings_button="73 602"
        workbench_button="218 602"
        group_button="73 642"
    fi

    # The language page of the settings.
    click $settings_button 1
    click 657 221 0.8
    grab settings 0
    key Escape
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
    key Return
    sleep 3
    grab group 0
    click $((peer + 80)) 192 1.5
    grab group-peer $peer

    # The group's members, from the title's members button (the rightmost one).
    click 972 25 0.8
    click 960 70 1.5
    grab group-members 0
    key Escape

    # lisi steps away: zhangsan's contacts show it.
    click $((peer + 259)) 28 0.8
    click $((peer + 300)) 110 1.5
    click 144 142 1.5
    grab presence 0

    # The list search by pinyin initials, then a conversation with messages of earlier days.
    key ctrl+f
    write "z"
    sleep 1
    grab search 0
    key Escape
    open_by_search "ww"
    grab dates 0
    # Find in the conversation's loaded messages (Ctrl+Shift+F), Enter goes to the next hit back.
    key ctrl+shift+f
    write "预算"
    sleep 0.5
    key Return
    sleep 0.8
    grab history-search 0
    key Escape

    # A link to an OA page opens in the client's tabbed browser, logged in (the session is added).
    click 640 593 1
    write "通知在 OA 上：$BRIMLO_DEMO_OA_URL/pages/home"
    key Return
    sleep 2
    local browser
    browser=$(click_for_window 890 486)
    sleep 3
    xdotool windowsize "$browser" 1000 620 windowmove "$browser" 120 90
    sleep 1.5
    grab browser 0 0 1140 740
    xdotool windowmove "$browser" 1100 720
    sleep 0.5

    # OA pages in the client's web windows, over the client: the workbench and the group's page for adding
    # members. Without a window manager the script places them itself.
    stop_client 2
    oa_shot() {
        local window
        window=$(click_for_window "$1" "$2")
        sleep 3
        xdotool windowmove "$window" 120 90
        sleep 1
        grab "$3" 0 0 1140 720
    }
    oa_shot $workbench_button oa-workbench
    # The page's own close button.
    click $((120 + 56)) $((90 + 128)) 1
    click 640 300 0.5
    open_by_search "xmpsz"
    click 972 25 0.8
    oa_shot 960 110 oa-group-page

    # 200 %: zhangsan's window again, twice the size on the same screen.
    stop_client 1
    start_client 1 zhangsan QT_SCALE_FACTOR=2
    sleep 5
    log_in 990 688 zhangsan
    click 160 384 2
    grab scale-200 0 0 $((width * 2)) $((height * 2))
    stop_client 1

    # The narrow layout: on a small screen one pane at a time, the conversation with a way back.
    start_screen 520x760
    start_client 1 zhangsan
    sleep 5
    log_in 260 344 zhangsan
    click 80 192 2
    grab narrow 0 0 520 "$height"
    stop_client 1

    stop_demo_services
    trap - EXIT
}

for language in ${SHOT_LANGUAGES:-zh en}; do
    run "$language"
done

