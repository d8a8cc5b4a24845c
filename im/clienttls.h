#pragma once

namespace gloox {
class Client;
}

namespace clienttls {

// Requires TLS of the client and gives it the library's default TLS implementation with the configured IM CA
// file as its only trusted certificate (none when the setting is empty). Must be called before every connect,
// because a disconnect throws the credentials away.
void install(gloox::Client* client);

}  // namespace clienttls
