/*
 * Lets the overlay grab a real display and checks that the picture it sends shows the selected
 * part of the screen. A two-coloured window is put up first, then startShot takes the grab,
 * synthetic mouse events select an area in the blue half and confirming saves it. The saved file
 * is compared in size and colour.
 */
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
        // Skipping in initTestCase skips every test of the class, so nothing fails where there is
        // no display.
        if (!testenv::hasDisplay()) {
            QSKIP("needs the test run's X display");
        }
    }

    // Red on the left, blue from x 150 on; the selection lies in the blue part. Under a scale factor the
    // screen has more pixels than the overlay has points: the picture sent is the selected part at the
    // screen's pixels.
    void grabsThePrimaryScreen() {
        QWidget content;
        // No frame, so the window's content begins exactly at 0,0 and the boundary between the
        // colours is at screen x 150.
        content.setWindowFlags(Qt::FramelessWindowHint);
        content.setGeometry(0, 0, 300, 200);
        auto* left = new QWidget(&content);
        left->setGeometry(0, 0, 150, 200);
        left->setStyleSheet(QStringLiteral("background: rgb(220, 30, 30);"));
        auto* right = new QWidget(&content);
        right->setGeometry(150, 0, 150, 200);
        right->setStyleSheet(QStringLiteral("background: rgb(30, 30, 220);"));
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        const auto colourAt = [](int x, int y) {
            return QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage().pixelColor(0, 0);
        };
        // An exposed window may not have reached the screen yet. Polling real screen pixels on
        // both sides keeps startShot from grabbing too early.
        QTRY_VERIFY(colourAt(10, 10).red() > 180 && colourAt(200, 10).blue() > 180);

        ScreenShot shot;
        shot.startShot(QStringLiteral("u1"));
        QVERIFY(QTest::qWaitForWindowExposed(&shot));
        QCOMPARE(shot.geometry(),
                 QRect(0, 0, QApplication::desktop()->width(), QApplication::desktop()->height()));
        QCOMPARE(shot.captureState(), ScreenShot::Idle);

        send(&shot, QEvent::MouseButtonPress, QPoint(170, 30), Qt::LeftButton, Qt::LeftButton);
        send(&shot, QEvent::MouseMove, QPoint(270, 80), Qt::NoButton, Qt::LeftButton);
        send(&shot, QEvent::MouseButtonRelease, QPoint(270, 80), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(shot.currentSelection(), QRect(170, 30, 100, 50));

        QSignalSpy sent(&shot, &ScreenShot::finishPixmap);
        shot.onclickConfirmBtn();
        QCOMPARE(sent.count(), 1);
        const QImage image(sent.at(0).at(0).toString());
        const qreal scale = shot.devicePixelRatioF();
        // The selection is 100x50 points; at a scale of 1.5 the file must be 150x75 pixels.
        QCOMPARE(image.size(), QSize(qRound(100 * scale), qRound(50 * scale)));
        // Samples near two opposite corners and in the middle. A cut taken at the wrong scale or
        // offset would bring in red or whatever lies beyond the window.
        for (const QPoint& at :
             {QPoint(2, 2), image.rect().center(), QPoint(image.width() - 3, image.height() - 3)}) {
            const QColor pixel = image.pixelColor(at);
            QVERIFY2(pixel.blue() > 180 && pixel.red() < 80, qPrintable(pixel.name()));
        }
        QVERIFY(!shot.isVisible());
    }
};

BRIMLO_TEST_MAIN(TestScreenShotGrab)
#include "tst_screenshotgrab.moc"
