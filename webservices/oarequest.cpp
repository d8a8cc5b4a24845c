/*
 * Builds the requests and interprets the replies of the web-service clients. The string overload
 * parses the URL and passes it to the QUrl one, which turns off automatic cookie handling;
 * withSessionCookie then adds its single cookie on top.
 */
#include "webservices/oarequest.h"

#include <QList>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QUrl>
#include <QVariant>

#include "local/utf8text.h"

namespace oarequest {

QByteArray sessionCookieValue(const QString& strJessionId) {
    QByteArray value = strJessionId.toLatin1();
    // For example, "ab", CR, LF, "cd" becomes "abcd", which stays on one header line.
    value.replace('\r', QByteArray()).replace('\n', QByteArray()).replace('\0', QByteArray());
    return value;
}

QNetworkRequest withoutCookies(const QUrl& url) {
    QNetworkRequest request(url);
    // Without these the manager's jar replaces a hand-set cookie header with whatever servers set before.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    // Keeps cookies from replies out of the jar; the attribute set before it governs sending only.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

QNetworkRequest withoutCookies(const QString& strUrl) {
    return withoutCookies(QUrl(strUrl, QUrl::TolerantMode));
}

QNetworkRequest withSessionCookie(const QString& strUrl, const QString& strJessionId) {
    QNetworkRequest request = withoutCookies(strUrl);
    const QNetworkCookie cookie(QStringLiteral("JSESSIONID1").toLatin1(), sessionCookieValue(strJessionId));
    // Qt expects a list of QNetworkCookie for this header, so even a single cookie is wrapped in
    // one.
    request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(QList<QNetworkCookie>{cookie}));
    return request;
}

bool serverAnswered(const QNetworkReply* reply) {
    // Qt reports a 404 or 500 as an error too, but such a reply has a status code and counts as
    // answered; a refused connection has an error and no status.
    return reply->error() == QNetworkReply::NoError ||
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

QString replyText(const QByteArray& body) {
    return utf8UpToNul(body);
}

}  // namespace oarequest
