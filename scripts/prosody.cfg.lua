-- Prosody on loopback for the demo and the tests: TLS with a throwaway CA and a group-chat service.
-- BRIMLO_PROSODY_DIR holds certs/ (server.crt, server.key), data/ and the log; BRIMLO_PROSODY_PORT is the
-- client port; BRIMLO_PROSODY_OFFLINE=1 keeps messages for users who are offline; BRIMLO_PROSODY_PRIVACY=0
-- leaves out privacy lists (from Debian's prosody-modules), with which clients can be invisible.
local dir = ENV_BRIMLO_PROSODY_DIR
local modules = { "roster"; "saslauth"; "tls"; "disco"; "ping"; "register"; "time"; "version" }
if ENV_BRIMLO_PROSODY_OFFLINE == "1" then
  modules[#modules + 1] = "offline"
end
if ENV_BRIMLO_PROSODY_PRIVACY ~= "0" then
  modules[#modules + 1] = "privacy_lists"
end
run_as_root = true
data_path = dir.."/data"; pidfile = dir.."/prosody.pid"; certificates = dir.."/certs"
log = { { levels = { min = "info" }, to = "file", filename = dir.."/prosody.log" } }
plugin_paths = { }
modules_enabled = modules
modules_disabled = { "s2s" }
interfaces = { "127.0.0.1" }
c2s_ports = { tonumber(ENV_BRIMLO_PROSODY_PORT) }
c2s_direct_tls_ports = { }; s2s_ports = { }; component_ports = { }; http_ports = { }; https_ports = { }
allow_registration = true; min_seconds_between_registrations = 0
c2s_require_encryption = true
authentication = "internal_hashed"; storage = "internal"
ssl = { certificate = dir.."/certs/server.crt"; key = dir.."/certs/server.key" }
VirtualHost "127.0.0.1"
Component "conference.127.0.0.1" "muc"
  restrict_room_creation = false
  muc_room_default_history_length = 20
