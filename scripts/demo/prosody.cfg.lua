-- Prosody for the local demo: loopback only, TLS with the demo's throwaway CA, a group-chat service, and
-- messages kept for users who are offline.
local dir = ENV_BRIMLO_DEMO_DIR
run_as_root = true
data_path = dir.."/prosody/data"; pidfile = dir.."/prosody/prosody.pid"; certificates = dir.."/certs"
log = { { levels = { min = "info" }, to = "file", filename = dir.."/prosody/prosody.log" } }
plugin_paths = { }
modules_enabled = { "roster"; "saslauth"; "tls"; "disco"; "ping"; "register"; "time"; "version"; "offline" }
modules_disabled = { "s2s" }
interfaces = { "127.0.0.1" }
c2s_ports = { tonumber(ENV_BRIMLO_DEMO_XMPP_PORT) }
c2s_direct_tls_ports = { }; s2s_ports = { }; component_ports = { }; http_ports = { }; https_ports = { }
allow_registration = true; min_seconds_between_registrations = 0
c2s_require_encryption = true
authentication = "internal_hashed"; storage = "internal"
ssl = { certificate = dir.."/certs/server.crt"; key = dir.."/certs/server.key" }
VirtualHost "127.0.0.1"
Component "conference.127.0.0.1" "muc"
  restrict_room_creation = false
  muc_room_default_history_length = 20
