/*
 * Looks up each setting in the environment first and then in the deployment file, on every call.
 * Text settings come back as found, empty when set nowhere; the numeric limits pass through
 * positiveNumber(), which replaces unusable values by a default.
 */
#include "local/deploymentsettings.h"

#include <QCoreApplication>

#include "local/inifilevalues.h"

namespace deploymentsettings {
namespace {

QString value(const char* environmentName, const QString& key, const QString& group = QStringLiteral("im")) {
    const QByteArray fromEnvironment = qgetenv(environmentName);
    // A variable that is set but empty counts as unset, so it cannot blank out a value from the
    // file.
    if (!fromEnvironment.isEmpty()) {
        return QString::fromUtf8(fromEnvironment);
    }
    return inifilevalues::value(settingsFilePath(), group + QLatin1Char('/') + key);
}

qint64 positiveNumber(const char* environmentName, const QString& key, qint64 fallback) {
    bool ok = false;
    const qint64 number = value(environmentName, key, QStringLiteral("transfer")).trimmed().toLongLong(&ok);
    // Text such as "10MB", a number too large for 64 bits, zero and negative numbers all give the
    // fallback.
    return ok && number > 0 ? number : fallback;
}

}  // namespace

QString settingsFilePath() {
    const QByteArray path = qgetenv("BRIMLO_DEPLOYMENT_FILE");
    if (!path.isEmpty()) {
        // A path comes in the system's local encoding, unlike the values above, which are read as
        // UTF-8.
        return QString::fromLocal8Bit(path);
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/brimlo.ini");
}

QString xmppDomain() {
    return value("BRIMLO_XMPP_DOMAIN", QStringLiteral("xmppDomain"));
}

QString conferenceHost() {
    const QString configured = value("BRIMLO_CONFERENCE_HOST", QStringLiteral("conferenceHost"));
    if (!configured.isEmpty()) {
        return configured;
    }
    const QString domain = xmppDomain();
    // Domain "example.org" gives "conference.example.org"; without a domain the result stays empty
    // instead of a bare "conference.".
    return domain.isEmpty() ? QString() : QStringLiteral("conference.") + domain;
}

QString imCaCertificateFile() {
    return value("BRIMLO_IM_CA_FILE", QStringLiteral("caCertificateFile"));
}

QString registrationPassword() {
    return value("BRIMLO_IM_REGISTRATION_PASSWORD", QStringLiteral("registrationPassword"));
}

qint64 pictureDownloadLimit() {
    return positiveNumber("BRIMLO_PICTURE_BYTES", QStringLiteral("pictureBytes"), qint64(20) << 20);
}

qint64 picturePixelLimit() {
    return positiveNumber("BRIMLO_PICTURE_PIXELS", QStringLiteral("picturePixels"), 40000000);
}

qint64 fileDownloadLimit() {
    // The cast comes before the shift because 4 << 30 = 4294967296 does not fit into a 32-bit int.
    return positiveNumber("BRIMLO_FILE_BYTES", QStringLiteral("fileBytes"), qint64(4) << 30);
}

}  // namespace deploymentsettings
