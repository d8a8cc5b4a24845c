#include <QDesktopWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include "media/screenshot.h"
#include "support/testenvironment.h"

// The overlay on a real X display: it grabs what the screen shows.
class TestScreenShotGrab : public QObject {
    Q_OBJECT

    static void send(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                     Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

private slots:
    void initTestCase() {
        if (!testenv::hasDisplay()) {
            QSKIP("needs the test run's X display");
        }
    }

    void grabsThePrimaryScreen() {
        QWidget content;
        content.setWindowFlags(Qt::FramelessWindowHint);
        content.setStyleSheet(QStringLiteral("background: rgb(220, 30, 30);"));
        content.setGeometry(0, 0, 300, 200);
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        // Painted on the screen.
        const auto painted = [] {
            const QColor pixel =
                QGuiApplication::primaryScreen()->grabWindow(0, 10, 10, 1, 1).toImage().pixelColor(0, 0);
            return pixel.red() > 180 && pixel.green() < 80;
        };
        QTRY_VERIFY(painted());

        ScreenShot shot;
        shot.startShot(QStringLiteral("u1"));
        QVERIFY(QTest::qWaitForWindowExposed(&shot));
        QCOMPARE(shot.geometry(),
                 QRect(0, 0, QApplication::desktop()->width(), QApplication::desktop()->height()));
        QCOMPARE(shot.captureState(), ScreenShot::Idle);

        send(&shot, QEvent::MouseButtonPress, QPoint(20, 30), Qt::LeftButton, Qt::LeftButton);
        send(&shot, QEvent::MouseMove, QPoint(120, 80), Qt::NoButton, Qt::LeftButton);
        send(&shot, QEvent::MouseButtonRelease, QPoint(120, 80), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(shot.currentSelection(), QRect(20, 30, 100, 50));

        QSignalSpy sent(&shot, &ScreenShot::finishPixmap);
        shot.onclickConfirmBtn();
        QCOMPARE(sent.count(), 1);
        const QImage image(sent.at(0).at(0).toString());
        QCOMPARE(image.size(), QSize(100, 50));
        const QColor middle = image.pixelColor(50, 25);
        QVERIFY2(middle.red() > 180 && middle.green() < 80, qPrintable(middle.name()));
        QVERIFY(!shot.isVisible());
    }
};

BRIMLO_TEST_MAIN(TestScreenShotGrab)
#include "tst_screenshotgrab.moc"
