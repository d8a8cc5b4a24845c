/*
 * Builds the tray icon on a small QML root object and checks its menu, its reaction to activation,
 * and the updates made through TrayIconUpdate. The root's functions append their names to a
 * string, so the tests can see which were called and in what order. The icon and root are created
 * once and shared, so a tooltip or picture set in one test is still there in the next.
 */
#include <QAction>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include "app/startup.h"
#include "app/trayicon.h"
#include "app/trayiconupdate.h"
#include "support/testenvironment.h"

namespace {

// A root object like the front end's: each tray function records its name.
const QByteArray recordingRoot = R"(
import QtQml 2.15
QtObject {
    property string calls: ""
    function brimlo() { calls += "brimlo;" }
    function about() { calls += "about;" }
    function switchUser() { calls += "switchUser;" }
    function relogin() { calls += "relogin;" }
    function main_quit() { calls += "main_quit;" }
    function trayIconTriggered() { calls += "trayIconTriggered;" }
}
)";

}  // namespace

class TestTrayIcon : public QObject {
    Q_OBJECT
    QQmlEngine m_engine;
    QObject* m_root = nullptr;
    // Belongs to m_root as its QObject child, so deleting the root deletes the icon too.
    TrayIcon* m_icon = nullptr;

    // Reads and clears in one step, so that a later call reports just what happened since.
    QString takeCalls() {
        const QString calls = m_root->property("calls").toString();
        m_root->setProperty("calls", QString());
        return calls;
    }

private slots:
    void initTestCase() {
        QQmlComponent component(&m_engine);
        component.setData(recordingRoot, QUrl());
        m_root = component.create();
        QVERIFY2(m_root, qPrintable(component.errorString()));
        // The tests hand TrayIconUpdate no icon; it works from the root registered here.
        setRootObject(m_root);
        m_icon = TrayIcon::build(m_root);
    }
    void cleanupTestCase() {
        // Unregistered before the delete, so no pointer to a destroyed root stays registered.
        setRootObject(nullptr);
        delete m_root;
    }
    void init() { takeCalls(); }

    void builtAsTheFrontEndExpects() {
        QCOMPARE(m_icon->parent(), m_root);
        QCOMPARE(m_icon->objectName(), QStringLiteral("TrayIcon"));
        QCOMPARE(m_icon->toolTip(), QStringLiteral("Brimlo"));
        QVERIFY(m_icon->isVisible());
        QVERIFY(!m_icon->icon().availableSizes().isEmpty());
    }

    void menuEntries() {
        QMenu* menu = m_icon->contextMenu();
        QVERIFY(menu);
        const QList<QAction*> actions = menu->actions();
        QStringList texts;
        QStringList calls;
        for (QAction* action : actions) {
            QVERIFY(!action->isSeparator());
            QCOMPARE(action->parent(), m_root);
            QVERIFY2(!action->icon().availableSizes().isEmpty(), qPrintable(action->text()));
            texts << action->text();
            action->trigger();
            // Taken after each trigger, so an entry that called two functions would show as one
            // joined string instead of shifting the list.
            calls << takeCalls();
        }
        QCOMPARE(texts, (QStringList{"Brimlo导航", "关于Brimlo", "切换用户", "重新登录", "退出"}));
        QCOMPARE(calls, (QStringList{"brimlo;", "about;", "switchUser;", "relogin;", "main_quit;"}));
    }

    void activation_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("calls");
        QTest::newRow("single click")
            << int(QSystemTrayIcon::Trigger) << "trayIconTriggered;trayIconTriggered;";
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << "";
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << "";
        QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << "";
        QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << "";
    }
    void activation() {
        QFETCH(int, reason);
        QFETCH(QString, calls);
        // The signal is emitted by hand, so no real click is needed. For Trigger the expected
        // record holds the name twice, for the other reasons it is empty.
        emit m_icon->activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(takeCalls(), calls);
    }

    void updateFindsTheIcon() {
        TrayIconUpdate update;
        update.updateTrayIconTips(QStringLiteral("新消息"));
        QCOMPARE(m_icon->toolTip(), QStringLiteral("新消息"));
        update.updateTrayIconTips(QString());
        QCOMPARE(m_icon->toolTip(), QString());

        update.updateTrayIcon(QStringLiteral(":/resource/window_logo.png"));
        QVERIFY(!m_icon->icon().availableSizes().isEmpty());
        update.updateTrayIcon(testenv::home() + QStringLiteral("/missing.png"));
        // A path without a picture replaces the icon with one that has no pixmap; the earlier
        // picture is not kept.
        QVERIFY(m_icon->icon().pixmap(16).isNull());
    }

    void updateWithoutIconDoesNothing() {
        QObject bareRoot;
        setRootObject(&bareRoot);
        TrayIconUpdate update;
        update.updateTrayIcon(QStringLiteral(":/resource/logo.ico"));
        update.updateTrayIconTips(QStringLiteral("x"));
        // Both cases without an icon are covered: a root that has none, and no root at all.
        setRootObject(nullptr);
        update.updateTrayIconTips(QStringLiteral("x"));
        setRootObject(m_root);
        // The tooltip is empty because updateFindsTheIcon() left it so; Qt Test runs slots in
        // declaration order.
        QCOMPARE(m_icon->toolTip(), QString());
    }
};

BRIMLO_TEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
