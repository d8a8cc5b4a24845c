// Offers the desktop notification service on the session bus (DBUS_SESSION_BUS_ADDRESS) and shows each
// notice on the screen, for the demo and the README's screenshots on a display without a desktop.
#include <QApplication>
#include <QDBusConnection>
#include <QTextStream>

#include "tools/notificationview/noticeservice.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    NoticeService service(bus);
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        QTextStream(stderr)
            << "brimlo_notification_view: cannot offer the notification service on the session bus\n";
        return 1;
    }
    return app.exec();
}
