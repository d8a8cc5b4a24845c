# Sourced by scripts/run.sh (and usable by tests): the demo's servers on loopback.
# start_demo_services <build dir> makes a throwaway folder with a CA, prosody with the demo accounts and the
# development OA server, and exports what the clients need. Everything is stopped by PID on exit.
# Exports: BRIMLO_DEMO_DIR, BRIMLO_DEMO_OA_URL, BRIMLO_DEMO_XMPP_PORT, BRIMLO_DEPLOYMENT_FILE.

demo_free_port() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

demo_wait_for_port() {
    local port=$1 pid=$2
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 1
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

start_demo_services() {
    local build_dir=$1 here
    # The web engine refuses to start as root with its sandbox on (containers, CI); users are not root.
    if [ "$(id -u)" -eq 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    BRIMLO_DEMO_DIR=$(mktemp -d /tmp/brimlo-demo-XXXXXX)
    export BRIMLO_DEMO_DIR
    demo_pids=()
    trap stop_demo_services EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$BRIMLO_DEMO_DIR"/{prosody/certs,prosody/data,oa}
    chmod 700 "$BRIMLO_DEMO_DIR"

    # A throwaway CA and a server certificate for 127.0.0.1, valid for two days.
    (
        cd "$BRIMLO_DEMO_DIR/prosody/certs"
        openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj "/CN=Brimlo demo CA" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
        openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1"
        printf "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" >ext.cnf
        openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt -days 2 \
            -extfile ext.cnf
    ) >"$BRIMLO_DEMO_DIR/prosody/certs/openssl.log" 2>&1 || { echo "could not make the demo certificates" >&2; return 1; }

    local im_password
    im_password=$(openssl rand -hex 12)

    BRIMLO_DEMO_XMPP_PORT=$(demo_free_port) || { echo "no free port for prosody" >&2; return 1; }
    export BRIMLO_DEMO_XMPP_PORT
    cp "$here/../prosody.cfg.lua" "$BRIMLO_DEMO_DIR/prosody/prosody.cfg.lua"
    local prosody_env=(BRIMLO_PROSODY_DIR="$BRIMLO_DEMO_DIR/prosody" BRIMLO_PROSODY_PORT="$BRIMLO_DEMO_XMPP_PORT"
        BRIMLO_PROSODY_OFFLINE=1)
    local uid
    for uid in 1 2 3 4; do
        env "${prosody_env[@]}" prosodyctl --config "$BRIMLO_DEMO_DIR/prosody/prosody.cfg.lua" register "2pq$uid" \
            127.0.0.1 "$im_password" >>"$BRIMLO_DEMO_DIR/prosody/register.log" 2>&1
    done
    env "${prosody_env[@]}" setsid prosody -F --config "$BRIMLO_DEMO_DIR/prosody/prosody.cfg.lua" \
        >"$BRIMLO_DEMO_DIR/prosody/stdout.log" 2>&1 &
    demo_pids+=($!)
    demo_wait_for_port "$BRIMLO_DEMO_XMPP_PORT" "$!" || { echo "prosody did not start (see $BRIMLO_DEMO_DIR/prosody)" >&2; return 1; }

    "$build_dir/bin/brimlo_dev_oa" --make-demo-accounts "$BRIMLO_DEMO_DIR/oa/accounts.json" \
        >"$BRIMLO_DEMO_DIR/oa/credentials.txt"
    chmod 600 "$BRIMLO_DEMO_DIR/oa/credentials.txt"
    BRIMLO_IM_REGISTRATION_PASSWORD=$im_password "$build_dir/bin/brimlo_dev_oa" --data "$BRIMLO_DEMO_DIR/oa" \
        --accounts "$BRIMLO_DEMO_DIR/oa/accounts.json" --port-file "$BRIMLO_DEMO_DIR/oa/port" \
        --im-port "$BRIMLO_DEMO_XMPP_PORT" --xmpp-domain 127.0.0.1 \
        ${BRIMLO_DEMO_NEWEST_VERSION:+--newest-version "$BRIMLO_DEMO_NEWEST_VERSION"} \
        >"$BRIMLO_DEMO_DIR/oa/server.log" 2>&1 &
    demo_pids+=($!)
    for _ in $(seq 100); do [ -s "$BRIMLO_DEMO_DIR/oa/port" ] && break; sleep 0.05; done
    [ -s "$BRIMLO_DEMO_DIR/oa/port" ] || { echo "the development OA server did not start" >&2; return 1; }
    BRIMLO_DEMO_OA_URL="http://127.0.0.1:$(cat "$BRIMLO_DEMO_DIR/oa/port")"
    export BRIMLO_DEMO_OA_URL

    # The deployment settings the clients read (kept out of the user settings file).
    BRIMLO_DEPLOYMENT_FILE=$BRIMLO_DEMO_DIR/brimlo.ini
    export BRIMLO_DEPLOYMENT_FILE
    (
        umask 077
        cat >"$BRIMLO_DEPLOYMENT_FILE" <<INI
[im]
xmppDomain=127.0.0.1
conferenceHost=conference.127.0.0.1
caCertificateFile=$BRIMLO_DEMO_DIR/prosody/certs/ca.crt
registrationPassword=$im_password
INI
    )
}

# A HOME of its own for one demo client, with the OA address and the user name already filled in.
prepare_demo_home() {
    local name=$1 login=$2 home
    home=$BRIMLO_DEMO_DIR/$name
    mkdir -p "$home/Documents/brimlo_zelk"
    cat >"$home/Documents/brimlo_zelk/setting.ini" <<INI
[login]
dnsip=$BRIMLO_DEMO_OA_URL
useroutnetlogin=0
oainnet=$BRIMLO_DEMO_OA_URL
oaoutnet=$BRIMLO_DEMO_OA_URL
oatestnet=$BRIMLO_DEMO_OA_URL
username=$login
remember=1
INI
    echo "$home"
}

stop_demo_services() {
    local pid
    trap '' INT TERM
    for pid in "${demo_pids[@]:-}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    for pid in "${demo_pids[@]:-}"; do
        [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
    done
    [ -n "${BRIMLO_DEMO_DIR:-}" ] && [ -z "${BRIMLO_KEEP_DEMO:-}" ] && rm -rf "$BRIMLO_DEMO_DIR"
    return 0
}
