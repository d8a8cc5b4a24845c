#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkReply;

// What every OA web-service call shares: the session cookie on the way out, the reply text on the way back.
namespace oarequest {

// The session cookie's value: the session id as Latin-1, without the line breaks and NUL bytes that
// would end the header line early and let the rest pass as headers of its own.
QByteArray sessionCookieValue(const QString& strJessionId);

// A request on the URL exactly as the front end composed it (tolerant parsing) that neither sends nor
// keeps the access manager's stored cookies: cookies a server set never ride along on later requests.
QNetworkRequest withoutCookies(const QUrl& url);
QNetworkRequest withoutCookies(const QString& strUrl);

// The same, carrying only the cookie "JSESSIONID1" with the session id as the request's known cookie header.
QNetworkRequest withSessionCookie(const QString& strUrl, const QString& strJessionId);

// Whether the server answered the request over HTTP, whatever the status; false for a request that
// failed on the way (refused, dropped, cancelled, an answer that is not HTTP).
bool serverAnswered(const QNetworkReply* reply);

// A reply body as the front end receives it: the bytes up to the first NUL (all without one), as UTF-8.
QString replyText(const QByteArray& body);

}  // namespace oarequest
