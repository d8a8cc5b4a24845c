# Sourced by the test and demo scripts: a private Xvfb display and a private PulseAudio server,
# both on temporary sockets, stopped by PID when the calling shell exits.
# Exports BRIMLO_TEST_DISPLAY (for tests that need a real X display), BRIMLO_TEST_SMALL_DISPLAY (the same
# with an 800x600 screen) and PULSE_SERVER.

start_test_services() {
    services_dir=$(mktemp -d /tmp/brimlo-services-XXXXXX)
    service_pids=()
    trap stop_test_services EXIT

    if command -v Xvfb >/dev/null; then
        # A usual screen, and a small one (800x600) for the layout at its tightest.
        for screen in 1280x1024 800x600; do
            Xvfb -displayfd 3 -screen 0 ${screen}x24 -nolisten tcp 3>"$services_dir/display-$screen" \
                >"$services_dir/xvfb-$screen.log" 2>&1 &
            service_pids+=($!)
        done
        for _ in $(seq 100); do
            [ -s "$services_dir/display-1280x1024" ] && [ -s "$services_dir/display-800x600" ] && break
            sleep 0.05
        done
        if [ -s "$services_dir/display-1280x1024" ]; then
            export BRIMLO_TEST_DISPLAY=":$(head -n1 "$services_dir/display-1280x1024")"
        fi
        if [ -s "$services_dir/display-800x600" ]; then
            export BRIMLO_TEST_SMALL_DISPLAY=":$(head -n1 "$services_dir/display-800x600")"
        fi
    fi

    if command -v pulseaudio >/dev/null; then
        cat >"$services_dir/pa.script" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$services_dir/native
load-module module-null-sink sink_name=nullsink
load-module module-null-source source_name=nullsrc rate=44100 channels=1
load-module module-loopback source=nullsrc sink=nullsink latency_msec=20 source_dont_move=true sink_dont_move=true
set-default-sink nullsink
set-default-source nullsrc
PA
        HOME="$services_dir" pulseaudio --daemonize=no -n -F "$services_dir/pa.script" --exit-idle-time=-1 \
            --log-target=file:"$services_dir/pa.log" >/dev/null 2>&1 &
        service_pids+=($!)
        export PULSE_SERVER="unix:$services_dir/native"
        # Ready once the loopback has brought the sink's latency down.
        for _ in $(seq 100); do
            latency=$(pactl list sinks 2>/dev/null | awk '/Latency:/ {print $2; exit}' || true)
            if [ -n "$latency" ] && [ "$latency" -lt 50000 ]; then break; fi
            sleep 0.1
        done
    fi
}

stop_test_services() {
    for pid in "${service_pids[@]:-}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$services_dir"
}
