// The settings page's two switches on the real front end: each writes its setting at once, the message
// sound's silences the back end's tones, and both are as the user left them after a restart.
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "local/fileio.h"
#include "local/messagetones.h"
#include "support/realfrontend.h"
#include "support/testenvironment.h"

namespace {

// A null result means either no dialog or no child of that name in it. Callers that read a
// property straight from the result count on both being there.
QObject* switchIn(RealFrontEnd& frontEnd, const char* name) {
    QObject* dialog = frontEnd.named("settingsDialog");
    return dialog ? dialog->findChild<QObject*>(QLatin1String(name)) : nullptr;
}

// A failed QVERIFY returns only from this helper: the test is marked as failed, but the calling
// test function runs on to its next check.
void clickOn(QQuickWindow* window, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    QVERIFY(item && item->isVisible());
    // mouseClick takes window coordinates, so the item's own centre is mapped to the scene first:
    // an item of 40 by 20 is hit at its local point (20, 10), wherever the page has placed it.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

}  // namespace

class TestNoticeSettings : public QObject {
    Q_OBJECT
private slots:
    void switchesWriteAtOnceAndStayAfterARestart() {
        // Reads the stored value itself, so the checks on writing do not depend on what the
        // switches show.
        FileIo settings;
        {
            // The inner block is the first run: this front end is destroyed at its closing brace,
            // before the second one is built.
            RealFrontEnd frontEnd;
            QVERIFY(frontEnd.load());
            QVERIFY(QTest::qWaitForWindowExposed(frontEnd.window()));
            frontEnd.logIn(QStringLiteral("王五"));
            QObject* dialog = frontEnd.named("settingsDialog");
            QMetaObject::invokeMethod(dialog, "open");
            QTRY_VERIFY(dialog->property("opened").toBool());
            // clickOn refuses an item that is not visible, so the tab is changed first and the
            // wait below lasts until the sound switch shows.
            dialog->findChild<QObject*>(QStringLiteral("settingTabs"))->setProperty("currentIndex", 1);
            QObject* desktop = switchIn(frontEnd, "desktopNoticesSwitch");
            QObject* sound = switchIn(frontEnd, "messageSoundSwitch");
            QTRY_VERIFY(desktop && sound && qobject_cast<QQuickItem*>(sound)->isVisible());
            // A new user has both on.
            QVERIFY(desktop->property("checked").toBool());
            QVERIFY(sound->property("checked").toBool());
            QVERIFY(messagetones::enabled());

            clickOn(frontEnd.window(), sound);
            QTRY_COMPARE(settings.readIniFile(QStringLiteral("notify"), QStringLiteral("sound")),
                         QStringLiteral("0"));
            // Checked without a wait of its own: by the time the stored value reads "0", the tones
            // must already be off.
            QVERIFY(!messagetones::enabled());
            clickOn(frontEnd.window(), desktop);
            QTRY_COMPARE(settings.readIniFile(QStringLiteral("notify"), QStringLiteral("desktop")),
                         QStringLiteral("0"));
            // The feature object has to follow the switch as well, not just the stored value.
            QCOMPARE(frontEnd.feature("notifications")->property("enabled").toBool(), false);
        }
        // The next start shows them as left.
        RealFrontEnd restarted;
        QVERIFY(restarted.load());
        QVERIFY(QTest::qWaitForWindowExposed(restarted.window()));
        // Nobody logs in during this second run and the dialog is still closed, so these four
        // values must come from loading alone.
        QCOMPARE(restarted.feature("notifications")->property("enabled").toBool(), false);
        QCOMPARE(restarted.feature("notifications")->property("soundOn").toBool(), false);
        QCOMPARE(switchIn(restarted, "desktopNoticesSwitch")->property("checked").toBool(), false);
        QCOMPARE(switchIn(restarted, "messageSoundSwitch")->property("checked").toBool(), false);
        // And on again.
        QMetaObject::invokeMethod(restarted.named("settingsDialog"), "open");
        QTRY_VERIFY(restarted.named("settingsDialog")->property("opened").toBool());
        restarted.named("settingsDialog")
            ->findChild<QObject*>(QStringLiteral("settingTabs"))
            ->setProperty("currentIndex", 1);
        QTRY_VERIFY(qobject_cast<QQuickItem*>(switchIn(restarted, "messageSoundSwitch"))->isVisible());
        // The switch is off here, so one click turns it on. Only the sound is switched back; the
        // desktop notices stay off.
        clickOn(restarted.window(), switchIn(restarted, "messageSoundSwitch"));
        QTRY_VERIFY(messagetones::enabled());
    }
};

BRIMLO_TEST_MAIN(TestNoticeSettings)
#include "tst_noticesettings.moc"
