#include "local/deploymentsettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace deploymentsettings {
namespace {

QString value(const char* environmentName, const QString& key) {
    const QByteArray fromEnvironment = qgetenv(environmentName);
    if (!fromEnvironment.isEmpty()) {
        return QString::fromUtf8(fromEnvironment);
    }
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("im/") + key).toString();
}

}  // namespace

QString settingsFilePath() {
    const QByteArray path = qgetenv("BRIMLO_DEPLOYMENT_FILE");
    if (!path.isEmpty()) {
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
    return domain.isEmpty() ? QString() : QStringLiteral("conference.") + domain;
}

QString imCaCertificateFile() {
    return value("BRIMLO_IM_CA_FILE", QStringLiteral("caCertificateFile"));
}

QString registrationPassword() {
    return value("BRIMLO_IM_REGISTRATION_PASSWORD", QStringLiteral("registrationPassword"));
}

}  // namespace deploymentsettings
