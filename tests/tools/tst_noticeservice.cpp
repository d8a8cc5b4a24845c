/*
 * Starts a private dbus-daemon, puts a NoticeService on one connection to it and calls it through
 * a second one, so that requests and signals really cross a bus. The tests look from two sides: at
 * the bubbles among the application's own windows, and at the signals NoticeSignals has collected.
 * Bus, connections, service and collected signals are shared by the tests, so a test has to close
 * its notices, and one that compares whole signal lists has to clear them first.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "support/testenvironment.h"
#include "tools/notificationview/noticeservice.h"

namespace {

const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Finds the notices by the dynamic property noticeId, which tells them from other top-level
// windows. The order is that of topLevelWidgets() and says nothing about age or position.
QList<QWidget*> bubbles() {
    QList<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->property("noticeId").isValid()) {
            shown << widget;
        }
    }
    return shown;
}

QStringList textsOf(QWidget* bubble) {
    QStringList texts;
    for (QLabel* label : bubble->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

}  // namespace

// Records the service's signals as a client of the bus sees them.
class NoticeSignals : public QObject {
    Q_OBJECT
public:
    QList<QPair<uint, QString>> invoked;
    QList<QPair<uint, uint>> closed;
public slots:
    void actionInvoked(uint id, const QString& key) { invoked.append({id, key}); }
    void notificationClosed(uint id, uint reason) { closed.append({id, reason}); }
};

// The notification service of the development tools on a private session bus, called as a client calls it.
class TestNoticeService : public QObject {
    Q_OBJECT

    QProcess bus;
    QString address;
    QScopedPointer<QDBusConnection> serviceBus;
    QScopedPointer<NoticeService> service;
    QScopedPointer<QDBusConnection> clientBus;
    NoticeSignals signalsSeen;

    // The service answers on this thread: the calls let events run while they wait.
    QDBusMessage call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(kName, kPath, kName, method);
        message.setArguments(arguments);
        // With a plain blocking call this thread could not run the service's slot, and the call
        // would wait for its own answer until it times out.
        return clientBus->call(message, QDBus::BlockWithGui);
    }

    // Returns the notice's id, or 0 when the call fails. The argument types form the D-Bus
    // signature, so replaces must stay a uint and timeout an int. The actions alternate key and
    // label, here "default" with an empty label; the long default timeout keeps a bubble from
    // expiring in mid-test.
    uint notify(uint replaces, const QString& summary, const QString& body, int timeout = 60000) {
        const QDBusReply<uint> reply =
            call(QStringLiteral("Notify"),
                 {QStringLiteral("Brimlo"), replaces, QString(), summary, body,
                  QStringList{QStringLiteral("default"), QString()}, QVariantMap(), timeout});
        return reply.isValid() ? reply.value() : 0;
    }

private slots:
    void initTestCase() {
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
        QVERIFY2(bus.waitForStarted(5000), "dbus-daemon does not start (Debian package dbus-daemon)");
        // Waits for a whole line, as a partly read address could not be connected to.
        QTRY_VERIFY(bus.canReadLine());
        address = QString::fromUtf8(bus.readLine()).trimmed();
        serviceBus.reset(
            new QDBusConnection(QDBusConnection::connectToBus(address, QStringLiteral("service"))));
        service.reset(new NoticeService(*serviceBus));
        QVERIFY(serviceBus->registerObject(kPath, service.data(), QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus->registerService(kName));
        // connectToBus() keeps connections by name: a second name is needed to get a connection of
        // the client's own.
        clientBus.reset(
            new QDBusConnection(QDBusConnection::connectToBus(address, QStringLiteral("client"))));
        QVERIFY(clientBus->isConnected());
        QVERIFY(clientBus->connect(kName, kPath, kName, QStringLiteral("ActionInvoked"), &signalsSeen,
                                   SLOT(actionInvoked(uint, QString))));
        QVERIFY(clientBus->connect(kName, kPath, kName, QStringLiteral("NotificationClosed"), &signalsSeen,
                                   SLOT(notificationClosed(uint, uint))));
    }

    void cleanupTestCase() {
        // Taken down in reverse: the service goes while its connection is still open, and the
        // daemon ends last.
        clientBus.reset();
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        bus.terminate();
        bus.waitForFinished(5000);
    }

    // A notice replaces the one it names; another stands above the older one.
    void noticesAreShownAndReplaced() {
        const uint first = notify(0, QStringLiteral("张三"), QStringLiteral("你好"));
        QVERIFY(first != 0);
        QCOMPARE(bubbles().size(), 1);
        QVERIFY(textsOf(bubbles().first()).contains(QStringLiteral("你好")));
        QCOMPARE(notify(first, QStringLiteral("张三"), QStringLiteral("第二条")), first);
        QTRY_COMPARE(bubbles().size(), 1);
        QVERIFY(textsOf(bubbles().first()).contains(QStringLiteral("第二条")));
        const uint second = notify(0, QStringLiteral("李四"), QStringLiteral("在吗"));
        QVERIFY(second != first);
        QTRY_COMPARE(bubbles().size(), 2);
        // Picked by id, because the position in the list does not tell which bubble is newer.
        QWidget* newest = bubbles().value(0)->property("noticeId").toUInt() == second ? bubbles().value(0)
                                                                                      : bubbles().value(1);
        for (QWidget* bubble : bubbles()) {
            if (bubble != newest) {
                QVERIFY(newest->y() < bubble->y());
            }
        }
        call(QStringLiteral("CloseNotification"), {first});
        call(QStringLiteral("CloseNotification"), {second});
        QTRY_COMPARE(bubbles().size(), 0);
        // Reason 3 stands for a notice closed through CloseNotification. The signals come back
        // over the bus, hence the retry.
        QTRY_VERIFY(signalsSeen.closed.contains({first, 3u}) && signalsSeen.closed.contains({second, 3u}));
    }

    // A click is the default action and closes the notice (reason 2, dismissed); an expired one says so (1).
    void clickAndExpiry() {
        // The notices closed by the previous test are still in these lists, and the comparisons
        // below expect exactly one entry.
        signalsSeen.invoked.clear();
        signalsSeen.closed.clear();
        const uint clicked = notify(0, QStringLiteral("张三"), QStringLiteral("点我"));
        QTRY_COMPARE(bubbles().size(), 1);
        QTest::mouseClick(bubbles().first(), Qt::LeftButton);
        QTRY_COMPARE(signalsSeen.invoked,
                     (QList<QPair<uint, QString>>{{clicked, QStringLiteral("default")}}));
        QTRY_COMPARE(signalsSeen.closed, (QList<QPair<uint, uint>>{{clicked, 2u}}));
        QTRY_COMPARE(bubbles().size(), 0);

        const uint expiring = notify(0, QStringLiteral("张三"), QStringLiteral("很快消失"), 50);
        QTRY_VERIFY(signalsSeen.closed.contains({expiring, 1u}));
        // Checked without a retry: once the client has heard of the expiry, the bubble must
        // already be gone.
        QCOMPARE(bubbles().size(), 0);
    }
};

BRIMLO_TEST_MAIN(TestNoticeService)
#include "tst_noticeservice.moc"
