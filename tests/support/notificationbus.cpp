/*
 * Runs a dbus-daemon as a child process, connects to it at the address it prints and offers this
 * object there as the notification service. Calls from the program under test arrive in the public
 * slots, which record them, while emitSignal() sends the service's signals over the same named
 * connection. start() must have succeeded before applyToEnvironment() or emitSignal() is of use,
 * as both need the address.
 */
#include "support/notificationbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QtTest>

namespace {

const QString kConnection = QStringLiteral("notification-service");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kName = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

NotificationBus::~NotificationBus() {
    // The connection is closed later on the bus's own thread, which by then must no longer reach this object:
    // neither as the object it serves nor as the sender of the destroyed() it watches.
    QDBusConnection(kConnection).unregisterObject(kPath);
    disconnect(this, &QObject::destroyed, nullptr, nullptr);
    QDBusConnection::disconnectFromBus(kConnection);
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }
}

bool NotificationBus::start() {
    // With --nofork the daemon stays the process that QProcess started, so the destructor can end
    // it.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_bus.waitForStarted(5000)) {
        m_lastError = QStringLiteral("dbus-daemon does not start (Debian package dbus-daemon)");
        return false;
    }
    // The address is one line on standard output; waiting for a complete line avoids reading half
    // of it.
    if (!QTest::qWaitFor([this] { return m_bus.canReadLine(); }, 5000)) {
        m_lastError = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QDBusConnection service = QDBusConnection::connectToBus(m_address, kConnection);
    // The object is registered before the name is taken, so a caller that finds the name also
    // finds the object behind it.
    if (!service.isConnected() || !service.registerObject(kPath, this, QDBusConnection::ExportAllSlots) ||
        !service.registerService(kName)) {
        m_lastError = QStringLiteral("the notification service could not be offered on the bus");
        return false;
    }
    return true;
}

void NotificationBus::applyToEnvironment() const {
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

void NotificationBus::emitSignal(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kName, name);
    signal.setArguments(arguments);
    QDBusConnection::connectToBus(m_address, kConnection).send(signal);
}

uint NotificationBus::Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                             const QString& body, const QStringList& actions, const QVariantMap&, int) {
    // A replacement keeps its id and does not advance the counter: after id 2, replacing 2 returns
    // 2 and the next new notice gets 3. Both calls are recorded.
    const uint id = replacesId != 0 ? replacesId : ++lastId;
    notices.append({appName, replacesId, summary, body, actions, id});
    return id;
}
