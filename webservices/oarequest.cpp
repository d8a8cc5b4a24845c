#include "webservices/oarequest.h"

#include <QList>
#include <QNetworkCookie>
#include <QUrl>
#include <QVariant>

#include "local/utf8text.h"

namespace oarequest {

QByteArray sessionCookieValue(const QString& strJessionId) {
    QByteArray value = strJessionId.toLatin1();
    value.replace('\r', QByteArray()).replace('\n', QByteArray()).replace('\0', QByteArray());
    return value;
}

QNetworkRequest withSessionCookie(const QString& strUrl, const QString& strJessionId) {
    QNetworkRequest request(QUrl(strUrl, QUrl::TolerantMode));
    const QNetworkCookie cookie(QStringLiteral("JSESSIONID1").toLatin1(), sessionCookieValue(strJessionId));
    request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(QList<QNetworkCookie>{cookie}));
    return request;
}

QString replyText(const QByteArray& body) {
    return utf8UpToNul(body);
}

}  // namespace oarequest
