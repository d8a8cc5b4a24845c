#!/usr/bin/env bash
# Builds the client and starts it (delivered layout: <build>/bin and <build>/Resources/qml).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/install-deps.sh

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target brimlo_zelk

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Run it under a virtual display instead:" >&2
    echo "  xvfb-run -a -s '-screen 0 1280x1024x24' scripts/run.sh" >&2
    exit 1
fi
exec "$build_dir/bin/brimlo_zelk" "$@"
