#pragma once

#include <QNetworkCookie>
#include <QString>
#include <QUrl>

// The OA session as the web engine's shared profile (OA web windows and the ordinary browser windows)
// carries it once the front end has renewed it: the cookie "JSESSIONID1" for the OA server's host.
namespace sessioncookie {

// The cookie: path "/", for this run only (no expiry), HTTP only; set for the server's host alone. Its
// value is the session id without the characters that would end the header line.
QNetworkCookie forServer(const QString& sessionId);

// Sets that cookie in the shared profile, or removes it for an empty session id, and gives the open
// browser windows that were opened with a session the new id.
void apply(const QUrl& oaBase, const QString& sessionId);

}  // namespace sessioncookie
