#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A private session bus (dbus-daemon) with a desktop notification service of the test's own on it, which
// records every notice and can send the service's signals (a click is ActionInvoked(id, "default")).
class NotificationBus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        uint id = 0;
    };

    ~NotificationBus() override;

    // Starts the bus and takes the service's name on it; false (see lastError()) when that fails.
    bool start();
    QString address() const { return m_address; }
    QString lastError() const { return m_lastError; }
    // Points this process's session bus at the private one (before its first use).
    void applyToEnvironment() const;

    void emitSignal(const QString& name, const QVariantList& arguments);
    void click(uint id) { emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")}); }

    QList<Notice> notices;
    QList<uint> closed;
    uint lastId = 0;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body-markup")}; }

private:
    QProcess m_bus;
    QString m_address;
    QString m_lastError;
};
