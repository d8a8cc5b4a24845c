#pragma once

#include <QUrl>

// Where the OA server is, as the front end composes its addresses from the user settings, and whether
// another address belongs to it.
namespace oaserverorigin {

// "dnsip" of group "login", else the address of the network that "useroutnetlogin" chooses; "http://"
// when it names no scheme. Empty when none is set.
QUrl oaServerUrl();
// Same scheme, host and port (the scheme's default port when none is written).
bool sameOrigin(const QUrl& one, const QUrl& other);
bool isOaServer(const QUrl& url);

}  // namespace oaserverorigin
