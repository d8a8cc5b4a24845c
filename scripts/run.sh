#!/usr/bin/env bash
# The local demo: installs what is missing, builds, starts prosody and the development OA server on
# loopback with demo accounts, and starts the client with the OA address and user name filled in.
#   scripts/run.sh                one client (user zhangsan)
#   scripts/run.sh --two          two clients side by side (zhangsan and lisi), each with its own HOME
#   scripts/run.sh --servers-only only the servers, until Ctrl+C
# The servers are stopped when the clients have quit. BUILD_DIR chooses the build (default build).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

clients=1
servers_only=
for argument in "$@"; do
    case $argument in
        --two) clients=2 ;;
        --servers-only) servers_only=1 ;;
        -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "unknown option: $argument (see --help)" >&2; exit 2 ;;
    esac
done

if [ -z "$servers_only" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Run the demo under a virtual display instead:" >&2
    echo "  xvfb-run -a -s '-screen 0 1280x1024x24' scripts/run.sh" >&2
    echo "(or start only the servers with scripts/run.sh --servers-only)" >&2
    exit 1
fi

bash scripts/install-deps.sh

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target brimlo_zelk brimlo_dev_oa brimlo_notification_view brimlo_qml

source scripts/demo/services.sh
start_demo_services "$build_dir"

echo
echo "Development OA server: $BRIMLO_DEMO_OA_URL    IM server: 127.0.0.1:$BRIMLO_DEMO_XMPP_PORT"
echo "Demo accounts (user name, password, display name):"
sed 's/^/    /' "$BRIMLO_DEMO_DIR/oa/credentials.txt"
echo

if [ -n "$servers_only" ]; then
    echo "Servers are running; press Ctrl+C to stop them."
    while :; do
        sleep 3600 &
        demo_pids+=($!)
        wait $! || true
    done
fi

# Without a desktop session (a virtual display) the clients' notices go to the development tools' notification
# service on a private session bus, which draws them in the top right corner of the screen.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    dbus-daemon --session --nofork --print-address 4 4>"$BRIMLO_DEMO_DIR/bus" >/dev/null 2>&1 &
    demo_pids+=($!)
    for _ in $(seq 100); do [ -s "$BRIMLO_DEMO_DIR/bus" ] && break; sleep 0.05; done
    if [ -s "$BRIMLO_DEMO_DIR/bus" ]; then
        export DBUS_SESSION_BUS_ADDRESS
        DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$BRIMLO_DEMO_DIR/bus")
        "$build_dir/bin/brimlo_notification_view" &
        demo_pids+=($!)
    fi
fi

logins=(zhangsan lisi)
client_pids=()
# Two clients share the screen side by side; one opens as a user's would.
slot_argument=
[ "$clients" -gt 1 ] && slot_argument=--window-slot=

for i in $(seq "$clients"); do
    login=${logins[$((i - 1))]}
    home=$(prepare_demo_home "client$i" "$login")
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share \
        "$build_dir/bin/brimlo_zelk" ${slot_argument:+"$slot_argument$i"} &
    client_pids+=($!)
    demo_pids+=($!)
    echo "Client $i started for $login (password above); its files are in $home/Documents/brimlo_zelk"
done
echo "Quit the clients (tray menu or the panel menu: 退出) to stop the demo."
for pid in "${client_pids[@]}"; do
    wait "$pid" || true
done
