/*
 * Reads the OA server's address from the "login" settings and compares other addresses with it.
 * isOaServer() reads the settings anew on each call, so a changed address takes effect at the next
 * check. With no address set it is false for every URL.
 */
#include "transfer/oaserverorigin.h"

#include "local/fileio.h"

namespace oaserverorigin {
namespace {

// A written port wins; schemes other than http and https give -1 without one.
int effectivePort(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

}  // namespace

QUrl oaServerUrl() {
    FileIo settings;
    const QString group = QStringLiteral("login");
    QString address = settings.readIniFile(group, QStringLiteral("dnsip"));
    if (address.isEmpty()) {
        const QString choice = settings.readIniFile(group, QStringLiteral("useroutnetlogin"));
        // Any value other than "0" or "1", a missing one included, selects "oatestnet".
        address = settings.readIniFile(group, choice == QLatin1String("0")   ? QStringLiteral("oainnet")
                                              : choice == QLatin1String("1") ? QStringLiteral("oaoutnet")
                                                                             : QStringLiteral("oatestnet"));
    }
    address = address.trimmed();
    if (address.isEmpty()) {
        return QUrl();
    }
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        // Without a scheme, "server:8080" would be parsed with "server" as its scheme.
        address.prepend(QStringLiteral("http://"));
    }
    return QUrl(address, QUrl::TolerantMode);
}

bool sameOrigin(const QUrl& one, const QUrl& other) {
    return one.isValid() && other.isValid() && !one.host().isEmpty() && one.scheme() == other.scheme() &&
           one.host() == other.host() && effectivePort(one) == effectivePort(other);
}

bool isOaServer(const QUrl& url) {
    return sameOrigin(url, oaServerUrl());
}

}  // namespace oaserverorigin
