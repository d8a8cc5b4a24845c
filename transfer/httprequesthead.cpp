/*
 * Writes the head of an HTTP/1.1 request as one byte string. build() starts with the request line
 * and "Host", both taken from the request's URL, copies the request's own fields, and then fills
 * in defaults that the request did not set. The helpers above it only turn a URL or the system
 * locale into text, so nothing is shared between calls.
 */
#include "transfer/httprequesthead.h"

#include <QHostAddress>
#include <QLocale>
#include <QNetworkRequest>
#include <QUrl>

#include "transfer/httpcontentcoding.h"

namespace {

QByteArray requestTarget(const QUrl& url) {
    QUrl::FormattingOptions format =
        QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment | QUrl::FullyEncoded;
    QUrl copy = url;
    if (copy.path().isEmpty()) {
        copy.setPath(QStringLiteral("/"));
    } else {
        format |= QUrl::NormalizePathSegments;
    }
    return copy.toEncoded(format);
}

// An IPv6 literal is put in brackets so that its colons are not read as the start of a port; other
// names go out in ASCII form.
QByteArray hostField(const QUrl& url) {
    const QString name = url.host();
    QHostAddress address;
    QByteArray host;
    if (address.setAddress(name)) {
        host = address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + name.toLatin1() + ']'
                                                                   : name.toLatin1();
    } else {
        host = QUrl::toAce(name);
    }
    if (url.port() != -1) {
        host += ':' + QByteArray::number(url.port());
    }
    return host;
}

// "de_DE" gives "de-DE,en,*", "en_US" gives "en-US,*" and "C" gives "en,*".
QByteArray acceptLanguage() {
    const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (locale == QLatin1String("C")) {
        return QByteArrayLiteral("en,*");
    }
    if (locale.startsWith(QLatin1String("en-"))) {
        return locale.toLatin1() + ",*";
    }
    return locale.toLatin1() + ",en,*";
}

}  // namespace

namespace httprequesthead {

QByteArray build(const QByteArray& method, const QNetworkRequest& request, qint64 bodySize) {
    const QList<QPair<QByteArray, QByteArray>> defaults = {
        {QByteArrayLiteral("Content-Length"), QByteArray::number(bodySize)},
        {QByteArrayLiteral("Connection"), QByteArrayLiteral("Keep-Alive")},
        {QByteArrayLiteral("Accept-Encoding"), httpcontentcoding::accepted},
        {QByteArrayLiteral("Accept-Language"), acceptLanguage()},
        {QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Mozilla/5.0")},
    };
    QByteArray head = method + ' ' + requestTarget(request.url()) + " HTTP/1.1\r\n";
    head += "Host: " + hostField(request.url()) + "\r\n";
    for (const QByteArray& name : request.rawHeaderList()) {
        head += name + ": " + request.rawHeader(name) + "\r\n";
    }
    for (const auto& field : defaults) {
        // The lookup ignores case, so a request's own "content-length" also keeps the default one
        // out.
        if (!request.hasRawHeader(field.first)) {
            head += field.first + ": " + field.second + "\r\n";
        }
    }
    return head + "\r\n";
}

}  // namespace httprequesthead
