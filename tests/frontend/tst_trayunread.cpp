// The tray icon as start-up builds it, fed by the real front end: its tooltip counts the unread messages in
// the client's language and its picture marks them; reading them puts both back.
#include <QImage>
#include <QQuickWindow>
#include <QtTest>

#include "app/startup.h"
#include "app/translator.h"
#include "app/trayicon.h"
#include "support/realfrontend.h"
#include "support/testenvironment.h"

namespace {

QImage pictureOf(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class TestTrayUnread : public QObject {
    Q_OBJECT
private slots:
    void tooltipCountsUnreadMessages() {
        RealFrontEnd frontEnd;
        QVERIFY(frontEnd.load());
        setRootObject(frontEnd.window());
        TrayIcon* tray = TrayIcon::build(frontEnd.window());
        const QImage logo = pictureOf(tray->icon());
        frontEnd.logIn(QStringLiteral("王五"));
        QCOMPARE(tray->toolTip(), QStringLiteral("Brimlo"));

        QObject* chats = frontEnd.feature("chats");
        const auto receive = [&](const char* uuid, const char* from) {
            RealFrontEnd::invoke(chats, "onSingleMessage",
                                 {RealFrontEnd::payload("text", QStringLiteral("你好"), uuid), from});
        };
        receive("u-1", "5");
        receive("u-2", "5");
        receive("u-3", "6");
        // The same message again (another road, a second delivery) is not counted twice.
        receive("u-3", "6");
        QCOMPARE(tray->toolTip(), QStringLiteral("Brimlo - 3条未读消息"));
        QVERIFY(pictureOf(tray->icon()) != logo);

        Translator::instance()->load(QStringLiteral("en"));
        QTRY_COMPARE(tray->toolTip(), QStringLiteral("Brimlo - 3 unread"));

        QTRY_VERIFY(frontEnd.named("mainWindow"));
        RealFrontEnd::invoke(frontEnd.named("mainWindow"), "open", {"5", "user", QStringLiteral("李四")});
        QCOMPARE(tray->toolTip(), QStringLiteral("Brimlo - 1 unread"));
        // A message into the conversation on screen is read at once.
        receive("u-4", "5");
        QCOMPARE(tray->toolTip(), QStringLiteral("Brimlo - 1 unread"));
        RealFrontEnd::invoke(frontEnd.named("mainWindow"), "open", {"6", "user", QStringLiteral("赵六")});
        QCOMPARE(tray->toolTip(), QStringLiteral("Brimlo"));
        QCOMPARE(pictureOf(tray->icon()), logo);
        setRootObject(nullptr);
    }
};

BRIMLO_TEST_MAIN(TestTrayUnread)
#include "tst_trayunread.moc"
