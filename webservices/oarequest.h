#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

// What every OA web-service call shares: the session cookie on the way out, the reply text on the way back.
namespace oarequest {

// The session cookie's value: the session id as Latin-1, without the line breaks and NUL bytes that
// would end the header line early and let the rest pass as headers of its own.
QByteArray sessionCookieValue(const QString& strJessionId);

// A request on the URL exactly as the front end composed it (tolerant parsing), carrying the cookie
// "JSESSIONID1" with the session id as the request's known cookie header.
QNetworkRequest withSessionCookie(const QString& strUrl, const QString& strJessionId);

// A reply body as the front end receives it: the bytes up to the first NUL (all without one), as UTF-8.
QString replyText(const QByteArray& body);

}  // namespace oarequest
