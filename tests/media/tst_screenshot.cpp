/*
 * Drives the ScreenShot overlay with synthetic mouse, key and context menu events and checks its
 * state, selection, painted pixels, cursor and saved pictures. Each test or data row gets a new
 * overlay showing a plain 400x300 picture instead of the real screen. The small helpers turn
 * points into events; select makes a complete selection and then paints, because later presses on
 * handles rely on positions set while painting. Finished pictures are followed through the
 * finishPixmap signal to the file on disk, and the save dialog is replaced by RecordingDialogs,
 * which supplies the file name.
 */
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "media/screenshot.h"
#include "support/recordingdialogs.h"
#include "support/testenvironment.h"

namespace {

constexpr int screenWidth = 400;
constexpr int screenHeight = 300;
// The pixel checks depend on these channels: green 160 is the base of the shade calculation, and
// red 20 keeps bare background from being counted as part of the information box, which needs red
// above 150.
const QColor backgroundColour(20, 160, 60);

QPixmap background() {
    QPixmap pixmap(screenWidth, screenHeight);
    pixmap.fill(backgroundColour);
    return pixmap;
}

// Has to name the folder the overlay writes to. The trailing slash matters: file names are
// appended directly, and one test cuts off that last character.
QString pictureCacheFolder() {
    return testenv::documentsFolder() + QStringLiteral("/brimlo_zelk/Cache/img/");
}

}  // namespace

class TestScreenShot : public QObject {
    Q_OBJECT
    ScreenShot* shot = nullptr;
    RecordingDialogs dialogs;

    // sendEvent delivers at once instead of queuing, so the overlay's new state can be checked in
    // the very next statement. The button is the one that changed; buttons are those held after
    // the event.
    void send(QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, shot->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(shot, &event);
    }
    void press(const QPoint& pos) { send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
    // A move changes no button, so the held buttons are the only thing that sets a drag apart from
    // a hover.
    void drag(const QPoint& pos) { send(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void hover(const QPoint& pos) { send(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    void release(const QPoint& pos) { send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
    // Follows the order Qt uses for a real double click: press, release, double click, release.
    // The first pair therefore acts as an ordinary click and leaves a one-pixel selection before
    // the double click arrives.
    void doubleClick(const QPoint& pos) {
        press(pos);
        release(pos);
        send(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
        release(pos);
    }
    // Paints once, as the screen would: the handles are placed by painting.
    QImage painted() { return shot->grab().toImage(); }
    // Painting comes last because a press on a handle is matched against positions that painting
    // sets.
    void select(const QPoint& from, const QPoint& to) {
        press(from);
        drag(to);
        release(to);
        painted();
    }
    void key(int keyCode) {
        QKeyEvent event(QEvent::KeyPress, keyCode, Qt::NoModifier);
        QApplication::sendEvent(shot, &event);
    }
    void rightClick(const QPoint& pos) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, shot->mapToGlobal(pos));
        QApplication::sendEvent(shot, &event);
    }
    // Finds a button by its visible text, and returns null when none matches. Callers use the
    // result directly, so the text passed must be one of the overlay's labels.
    QPushButton* button(const QString& text) {
        for (QPushButton* b : shot->findChildren<QPushButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }
    bool buttonsVisible() {
        return button("确定")->isVisible() && button("另存为")->isVisible() && button("取消")->isVisible();
    }
    // Not the opposite of buttonsVisible: a button is also invisible when only its parent is
    // hidden. isHidden() holds only if the button itself is hidden, so this check still means
    // something after the overlay has gone.
    bool buttonsHidden() {
        return button("确定")->isHidden() && button("另存为")->isHidden() && button("取消")->isHidden();
    }

private slots:
    // The installed object is a member of this class, so cleanupTestCase takes it out again before
    // it is destroyed.
    void initTestCase() { Dialogs::install(&dialogs); }
    void cleanupTestCase() { Dialogs::install(nullptr); }

    // The overlay lives on the heap because it carries WA_DeleteOnClose, which must never meet an
    // object on the stack. An empty fileAnswer stands for a cancelled save dialog, so no file name
    // is carried over from an earlier test.
    void init() {
        shot = new ScreenShot();
        shot->loadBackgroundPixmap(background(), 0, 0, screenWidth, screenHeight);
        shot->show();
        dialogs.clear();
        dialogs.fileAnswer.clear();
    }
    void cleanup() {
        delete shot;
        shot = nullptr;
    }

    // An ordinary test in spite of its name: Qt Test's own preparation hooks are initTestCase and
    // init. It checks the overlay before any selection, when all three buttons are still hidden.
    void setUp() {
        QVERIFY(shot->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(shot->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(shot->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(shot->hasMouseTracking());
        QCOMPARE(shot->cursor().shape(), Qt::CrossCursor);
        const QList<QPushButton*> buttons = shot->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(button("另存为")->toolTip(), QStringLiteral("保存为"));
        QCOMPARE(button("取消")->toolTip(), QStringLiteral("返回重新"));
        QCOMPARE(button("确定")->toolTip(), QString());
        for (QPushButton* b : buttons) {
            QCOMPARE(b->size(), QSize(54, 32));
            QVERIFY(b->isHidden());
        }
    }

    void selection_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("expected");
        // A click without movement gives one pixel, not an empty rectangle.
        QTest::newRow("click") << QPoint(50, 40) << QPoint(50, 40) << QRect(50, 40, 1, 1);
        // The end point is not included: 110 - 10 = 100 wide and 70 - 20 = 50 high, covering x 10
        // to 109. Dragging the other way must give the same rectangle.
        QTest::newRow("drag down-right") << QPoint(10, 20) << QPoint(110, 70) << QRect(10, 20, 100, 50);
        QTest::newRow("drag up-left") << QPoint(110, 70) << QPoint(10, 20) << QRect(10, 20, 100, 50);
        // Equal y values would give height 0; it is raised to 1.
        QTest::newRow("flat") << QPoint(10, 20) << QPoint(110, 20) << QRect(10, 20, 100, 1);
    }
    void selection() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, expected);
        press(from);
        QCOMPARE(shot->captureState(), ScreenShot::Selecting);
        drag(to);
        QCOMPARE(shot->currentSelection(), expected);
        release(to);
        QCOMPARE(shot->captureState(), ScreenShot::Selected);
        QCOMPARE(shot->currentSelection(), expected);
        QVERIFY(buttonsVisible());
        // A row under the selection's right end, confirm leftmost.
        const int right = expected.right();
        const int bottom = expected.bottom();
        // QRect::right() is x + width - 1, and each button is 54 wide. For the 100x50 selection at
        // 10,20 right is 109, so the buttons start at 55, 1 and -53. They are not pushed back onto
        // the screen; the click row at x 50 even puts cancel at -4.
        QCOMPARE(button("取消")->pos(), QPoint(right - 54, bottom));
        QCOMPARE(button("另存为")->pos(), QPoint(right - 108, bottom));
        QCOMPARE(button("确定")->pos(), QPoint(right - 162, bottom));
    }

    void paintingShadesAllButTheSelection() {
        select(QPoint(100, 150), QPoint(200, 250));
        const QImage image = painted();
        QCOMPARE(image.pixelColor(150, 220), backgroundColour);  // inside, unshaded
        const QColor shaded = image.pixelColor(20, 20);          // outside, under the shade
        // 155/255 of the light remains, as under a black layer of alpha 100: 160 * 155 / 255 is 97
        // in whole numbers. The margin of 2 allows for rounding in the blending.
        QVERIFY(qAbs(shaded.green() - 160 * 155 / 255) <= 2);
        QCOMPARE(image.pixelColor(100, 150), QColor(0, 0, 255));  // a corner handle
        QCOMPARE(image.pixelColor(150, 150), QColor(0, 0, 255));  // the top middle handle
    }

    // The information box lies above the selection, or inside it when there is no room above.
    void informationBox_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("boxTop");
        QTest::newRow("room above") << 100 << 40;
        // The box is 60 high and goes above only if the selection's top is greater than 60. From
        // 61 it starts at 61 - 60 = 1; from 60 it would just fit at 0, but is already placed
        // inside, at 60.
        QTest::newRow("61 from the top") << 61 << 1;
        QTest::newRow("60 from the top") << 60 << 60;
        QTest::newRow("near the top") << 30 << 30;
    }
    void informationBox() {
        QFETCH(int, top);
        QFETCH(int, boxTop);
        select(QPoint(100, top), QPoint(300, top + 150));
        const QImage image = painted();
        int boxColoured = 0;
        for (int y = boxTop; y < boxTop + 60; ++y) {
            for (int x = 105; x < 205; ++x) {
                // The comparison adds 0 or 1. Background pixels have red 20, or less under the
                // shade, so only the box itself can count. More than half of the 100x60 sample,
                // 3000 pixels, is enough, which leaves room for whatever is drawn on the box.
                boxColoured += image.pixelColor(x, y).red() > 150;
            }
        }
        QVERIFY2(boxColoured > 100 * 60 / 2, qPrintable(QString::number(boxColoured)));
    }

    void tipBoxFollowsThePointer() {
        QCursor::setPos(50, 60);
        // Some platforms ignore setPos. The tip box follows the real pointer, so its place could
        // not be predicted there and the test is skipped.
        if (QCursor::pos() != QPoint(50, 60)) {
            QSKIP("the platform does not place the pointer");
        }
        const QImage image = painted();
        // The box starts 3 pixels right of and below the pointer, at 53,63, and measures 300x100,
        // so 352,162 is its last pixel. The point two further along both axes must already have
        // another colour.
        const QColor tip = image.pixelColor(53 + 299, 63 + 99);
        QVERIFY2(qAbs(tip.red() - 100) < 30 && qAbs(tip.green() - 100) < 30, qPrintable(tip.name()));
        QVERIFY(image.pixelColor(53 + 301, 63 + 101) != tip);
    }

    void moveIsClampedAtTheEdges_data() {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("expected");
        // Selection 100,100 50x40, grabbed at 120,120.
        QTest::newRow("inside") << QPoint(130, 110) << QRect(110, 90, 50, 40);
        QTest::newRow("left") << QPoint(-500, 120) << QRect(0, 100, 50, 40);
        QTest::newRow("top") << QPoint(120, -500) << QRect(100, 0, 50, 40);
        // The limit applies to QRect::right(): with x = 400 - 49 = 351 and width 50 it is exactly
        // 400. Downwards it is the same, 261 + 40 - 1 = 300. The size stays 50x40 however far the
        // pointer goes.
        QTest::newRow("right") << QPoint(2000, 120) << QRect(screenWidth - 49, 100, 50, 40);
        QTest::newRow("bottom") << QPoint(120, 2000) << QRect(100, screenHeight - 39, 50, 40);
        QTest::newRow("top-left") << QPoint(-500, -500) << QRect(0, 0, 50, 40);
        QTest::newRow("bottom-right")
            << QPoint(2000, 2000) << QRect(screenWidth - 49, screenHeight - 39, 50, 40);
    }
    void moveIsClampedAtTheEdges() {
        QFETCH(QPoint, to);
        QFETCH(QRect, expected);
        select(QPoint(100, 100), QPoint(150, 140));
        // 120,120 lies inside the selection and away from the handles, so the press starts a move
        // and not a stretch.
        press(QPoint(120, 120));
        QCOMPARE(shot->captureState(), ScreenShot::Moving);
        QVERIFY(buttonsHidden());
        drag(to);
        QCOMPARE(shot->currentSelection(), expected);
        release(to);
        QCOMPARE(shot->captureState(), ScreenShot::Moved);
        QCOMPARE(shot->currentSelection(), expected);
        QVERIFY(buttonsVisible());
        // The moved selection is the new start: a second move starts from it.
        painted();
        press(expected.center());
        QCOMPARE(shot->captureState(), ScreenShot::Moving);
        release(expected.center() + QPoint(1, 0));
        // Only the size is compared, because a selection already held at the right edge may not
        // follow the extra point to the right.
        QCOMPARE(shot->currentSelection().size(), expected.size());
    }

    void stretchByHandle_data() {
        QTest::addColumn<QPoint>("handle");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("expected");
        // Selection 100,100 50x40: right 149, bottom 139, middles 125 and 120.
        QTest::newRow("top-left") << QPoint(100, 100) << QPoint(90, 80) << QRect(90, 80, 59, 59);
        // An edge handle uses one coordinate of the pointer: x 300 is ignored and the width stays
        // 50. The height is counted from the bottom line, 139 - 90 = 49. The corner row above
        // works alike on both axes, 149 - 90 = 59 and 139 - 80 = 59.
        QTest::newRow("top") << QPoint(125, 100) << QPoint(300, 90) << QRect(100, 90, 50, 49);
        QTest::newRow("top-right") << QPoint(149, 100) << QPoint(170, 110) << QRect(100, 110, 70, 29);
        // Dragging the right edge counts from the left side, 200 - 100 = 100 wide. The press at x
        // 150 is one pixel beyond right() and still hits the handle.
        QTest::newRow("right") << QPoint(150, 120) << QPoint(200, 10) << QRect(100, 100, 100, 40);
        QTest::newRow("bottom-right") << QPoint(150, 140) << QPoint(160, 150) << QRect(100, 100, 60, 50);
        QTest::newRow("bottom") << QPoint(125, 140) << QPoint(0, 160) << QRect(100, 100, 50, 60);
        QTest::newRow("bottom-left") << QPoint(99, 139) << QPoint(120, 150) << QRect(120, 100, 29, 50);
        QTest::newRow("left") << QPoint(99, 120) << QPoint(50, 0) << QRect(50, 100, 99, 40);
        // The opposite corner 149,139 stays fixed and becomes the new top left: 200 - 149 = 51
        // wide and 180 - 139 = 41 high, never a negative size.
        QTest::newRow("top-left past the opposite corner")
            << QPoint(100, 100) << QPoint(200, 180) << QRect(149, 139, 51, 41);
        // Both differences are 0 here, and both are raised to 1.
        QTest::newRow("top-left onto the opposite corner")
            << QPoint(100, 100) << QPoint(149, 139) << QRect(149, 139, 1, 1);
    }
    void stretchByHandle() {
        QFETCH(QPoint, handle);
        QFETCH(QPoint, to);
        QFETCH(QRect, expected);
        select(QPoint(100, 100), QPoint(150, 140));
        press(handle);
        QCOMPARE(shot->captureState(), ScreenShot::Stretching);
        drag(to);
        QCOMPARE(shot->currentSelection(), expected);
        release(to);
        QCOMPARE(shot->captureState(), ScreenShot::Stretched);
        QCOMPARE(shot->currentSelection(), expected);
        QVERIFY(buttonsVisible());
    }

    void pressOutsideChangesNothing() {
        select(QPoint(100, 100), QPoint(150, 140));
        // Neither inside the selection nor on a handle. With a selection in place such a press
        // must not start a new one.
        press(QPoint(300, 250));
        QCOMPARE(shot->captureState(), ScreenShot::Selected);
        release(QPoint(300, 250));
        QCOMPARE(shot->currentSelection(), QRect(100, 100, 50, 40));
        QVERIFY(buttonsVisible());
    }

    void cursorShapes_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("shape");
        QTest::newRow("inside") << QPoint(120, 120) << int(Qt::OpenHandCursor);
        // Three pixels outside the corner at 100,100 still counts as the handle, so the handles
        // reach beyond the selection they belong to.
        QTest::newRow("top-left handle") << QPoint(97, 97) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom-right handle") << QPoint(151, 141) << int(Qt::SizeFDiagCursor);
        QTest::newRow("top handle") << QPoint(125, 97) << int(Qt::SizeVerCursor);
        QTest::newRow("top-right handle") << QPoint(151, 97) << int(Qt::SizeBDiagCursor);
        QTest::newRow("left handle") << QPoint(97, 120) << int(Qt::SizeHorCursor);
        // BitmapCursor is the shape Qt reports for a cursor made from a picture, so this row
        // passes only if the picture was loaded.
        QTest::newRow("outside") << QPoint(300, 250) << int(Qt::BitmapCursor);
    }
    void cursorShapes() {
        QFETCH(QPoint, pointer);
        QFETCH(int, shape);
        // The delivered program runs in its own folder, beside qss/screenshot/.
        const QString before = QDir::currentPath();
        // The cursor picture is found relative to the current directory, so the test has to run
        // from the folder that holds it.
        QVERIFY(QDir::setCurrent(QStringLiteral(BRIMLO_BUILD_DIR "/bin")));
        // A failing QCOMPARE returns from the function early; the guard puts the directory back in
        // that case too, so later tests are not affected.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        hover(QPoint(5, 5));
        QCOMPARE(shot->cursor().shape(), Qt::CrossCursor);
        select(QPoint(100, 100), QPoint(150, 140));
        hover(pointer);
        QCOMPARE(int(shot->cursor().shape()), shape);
    }

    void missingCursorPictureFallsBackToTheArrow() {
        const QString before = QDir::currentPath();
        // No cursor picture can be found from the home folder, so the pointer outside the
        // selection gets the plain arrow.
        QVERIFY(QDir::setCurrent(testenv::home()));
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        select(QPoint(100, 100), QPoint(150, 140));
        hover(QPoint(300, 250));
        QCOMPARE(shot->cursor().shape(), Qt::ArrowCursor);
    }

    void cursorWhileDragging() {
        select(QPoint(100, 100), QPoint(150, 140));
        press(QPoint(120, 120));
        drag(QPoint(300, 250));
        QCOMPARE(shot->cursor().shape(), Qt::OpenHandCursor);
        release(QPoint(300, 250));
        painted();
        const QRect moved = shot->currentSelection();
        // The move by 180,130 put the selection at 280,230. The press hits its top left handle
        // only because painted() has placed the handles anew; the resize cursor must then stay
        // during the drag, even far from where the handle was.
        press(moved.topLeft());
        drag(QPoint(10, 10));
        QCOMPARE(shot->cursor().shape(), Qt::SizeFDiagCursor);
    }

    void confirmSendsTheSelectionAsJpeg() {
        QPixmap bg = background();
        // White starts at x 200, in the middle of the selection from 150 to 249, so the saved
        // picture must be half green and half white. This shows that the right part was cut out.
        QPainter(&bg).fillRect(QRect(200, 0, 200, 300), Qt::white);
        shot->startShot(QStringLiteral("u42"));
        // Has to come after startShot, which sets the id but also prepares a new shot with its own
        // background; the known picture replaces that one.
        shot->loadBackgroundPixmap(bg, 0, 0, screenWidth, screenHeight);
        select(QPoint(150, 100), QPoint(250, 150));
        QSignalSpy sent(shot, &ScreenShot::finishPixmap);
        button("确定")->click();
        QCOMPARE(sent.count(), 1);
        const QString path = sent.at(0).at(0).toString();
        QCOMPARE(sent.at(0).at(1).toString(), QStringLiteral("u42"));
        QVERIFY2(
            QRegularExpression("^" + QRegularExpression::escape(pictureCacheFolder()) + "截图\\d{14}\\.jpg$")
                .match(path)
                .hasMatch(),
            qPrintable(path));
        // The name starts with two characters before the 14 digits; mid(2) drops them. The margin
        // of two seconds covers the time between saving and this check.
        const QString stamp = QFileInfo(path).completeBaseName().mid(2);
        const QDateTime when = QDateTime::fromString(stamp, "yyyyMMddhhmmss");
        QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) <= 2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first bytes of a JPEG file, so the content is checked and not just the extension.
        QVERIFY(file.read(3) == QByteArray("\xFF\xD8\xFF"));
        const QImage image(path);
        QCOMPARE(image.size(), QSize(100, 50));
        // Pixel 10 of the picture is x 160 on the overlay, in the green half, and pixel 90 is x
        // 240, in the white half. Bright green shows that the shade was not saved along. The
        // limits are loose because JPEG changes colours slightly.
        QVERIFY(image.pixelColor(10, 25).green() > 120 && image.pixelColor(10, 25).red() < 60);  // unshaded
        QVERIFY(image.pixelColor(90, 25).red() > 230);                                           // white half
        QVERIFY(!shot->isVisible());
        QVERIFY(buttonsHidden());
        // Sending hides the overlay but does not reset its state; cancelling or the next startShot
        // does that.
        QCOMPARE(shot->captureState(), ScreenShot::Selected);
    }

    void doubleClickInIdleSendsOnePixel() {
        QSignalSpy sent(shot, &ScreenShot::finishPixmap);
        const uint before = QDateTime::currentDateTime().toTime_t();
        doubleClick(QPoint(30, 40));
        QCOMPARE(sent.count(), 1);
        const QString path = sent.at(0).at(0).toString();
        QVERIFY2(path.startsWith(pictureCacheFolder() + "截图") && path.endsWith(".jpg"), qPrintable(path));
        // On this path the name carries seconds since the epoch, not the 14-digit date used by the
        // confirm button. toUInt gives 0 for text it cannot read or numbers too large, so the
        // other form would fail the next check.
        const uint stamp = QFileInfo(path).completeBaseName().mid(2).toUInt();
        QVERIFY(stamp >= before && stamp <= before + 2);
        QCOMPARE(QImage(path).size(), QSize(1, 1));
        QVERIFY(!shot->isVisible());
    }

    void confirmInIdleDoesNothing() {
        QSignalSpy sent(shot, &ScreenShot::finishPixmap);
        // Calls the slot directly because the button is hidden while idle. Without a selection
        // nothing is sent and the overlay stays up.
        shot->onclickConfirmBtn();
        QCOMPARE(sent.count(), 0);
        QVERIFY(shot->isVisible());
        QCOMPARE(shot->captureState(), ScreenShot::Idle);
    }

    void sendingWithoutCacheFolderCreatesIt() {
        QDir(pictureCacheFolder()).removeRecursively();
        select(QPoint(10, 10), QPoint(20, 20));
        QSignalSpy sent(shot, &ScreenShot::finishPixmap);
        shot->onclickConfirmBtn();
        QCOMPARE(sent.count(), 1);
        QVERIFY(QFile::exists(sent.at(0).at(0).toString()));
    }

    void failedSaveIsNotHandedOn() {
        QDir(pictureCacheFolder()).removeRecursively();
        QDir().mkpath(testenv::documentsFolder() + "/brimlo_zelk/Cache");
        // A plain file takes the name of the picture folder, with the slash cut off, so the folder
        // cannot be created and saving fails. Its parent folder must exist first, hence the mkpath
        // above.
        QFile blocker(pictureCacheFolder().chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        select(QPoint(10, 10), QPoint(20, 20));
        QSignalSpy sent(shot, &ScreenShot::finishPixmap);
        shot->onclickConfirmBtn();
        QCOMPARE(sent.count(), 0);
        // The overlay goes away even though nothing was saved or sent.
        QVERIFY(!shot->isVisible());
        // Without this the file would keep blocking the picture folder for every later test that
        // saves there.
        QFile::remove(blocker.fileName());
    }

    // Escape and the right button cancel a finished selection, and hide the overlay otherwise.
    void cancelling_data() {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("staysUp");
        for (bool byKey : {true, false}) {
            const char* how = byKey ? "escape" : "right button";
            QTest::newRow(QByteArray(how) + " idle") << byKey << "idle" << false;
            QTest::newRow(QByteArray(how) + " selected") << byKey << "selected" << true;
            QTest::newRow(QByteArray(how) + " moved") << byKey << "moved" << true;
            QTest::newRow(QByteArray(how) + " stretched") << byKey << "stretched" << true;
            // Cancelling halfway through a drag hides the overlay, whereas the finished states
            // above only lose their selection and can start again.
            QTest::newRow(QByteArray(how) + " moving") << byKey << "moving" << false;
            QTest::newRow(QByteArray(how) + " selecting") << byKey << "selecting" << false;
        }
    }
    void cancelling() {
        QFETCH(bool, byKey);
        QFETCH(QString, before);
        QFETCH(bool, staysUp);
        // Unfinished states are reached by leaving out the release: one press alone gives
        // "selecting", and a press inside a finished selection gives "moving".
        if (before == "selecting") {
            press(QPoint(10, 10));
        } else if (before != "idle") {
            select(QPoint(100, 100), QPoint(150, 140));
        }
        if (before == "moved" || before == "moving") {
            press(QPoint(120, 120));
            if (before == "moved") {
                release(QPoint(125, 125));
            }
        }
        if (before == "stretched") {
            // 150,140 is on the bottom right handle of the 50x40 selection, so the press starts a
            // stretch.
            press(QPoint(150, 140));
            release(QPoint(160, 150));
        }
        if (byKey) {
            key(Qt::Key_Escape);
        } else {
            rightClick(QPoint(5, 5));
        }
        QCOMPARE(shot->isVisible(), staysUp);
        QVERIFY(buttonsHidden());
        if (staysUp) {
            QCOMPARE(shot->captureState(), ScreenShot::Idle);
            // A fresh selection has to work after cancelling, with nothing left of the old
            // rectangle.
            select(QPoint(10, 10), QPoint(30, 30));
            QCOMPARE(shot->currentSelection(), QRect(10, 10, 20, 20));
        }
    }

    void otherKeysAreIgnored() {
        select(QPoint(100, 100), QPoint(150, 140));
        key(Qt::Key_Return);
        QCOMPARE(shot->captureState(), ScreenShot::Selected);
        QVERIFY(shot->isVisible());
    }

    void cancelSelectedRectKeepsTheOverlay() {
        select(QPoint(100, 100), QPoint(150, 140));
        shot->cancelSelectedRect();
        QVERIFY(shot->isVisible());
        QVERIFY(buttonsHidden());
        QCOMPARE(shot->captureState(), ScreenShot::Idle);
    }

    void cancelButtonHides() {
        select(QPoint(100, 100), QPoint(150, 140));
        button("取消")->click();
        QVERIFY(!shot->isVisible());
        QVERIFY(buttonsHidden());
    }

    void saveAs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");
        // The picture format follows the extension of the chosen name; each row compares the first
        // bytes with the signature of its format.
        QTest::newRow("png") << "shot.png" << QByteArray("\x89PNG");
        QTest::newRow("jpg") << "shot.jpg" << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("bmp") << "shot.bmp" << QByteArray("BM");
    }
    void saveAs() {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        select(QPoint(100, 100), QPoint(150, 140));
        dialogs.fileAnswer = testenv::home() + "/" + name;
        button("另存为")->click();
        QCOMPARE(dialogs.calls, QStringList{"save|文件另存为|"});
        QFile file(dialogs.fileAnswer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(magic.size()), magic);
        QCOMPARE(QImage(dialogs.fileAnswer).size(), QSize(50, 40));
        QVERIFY(!shot->isVisible());
    }

    void saveAsCancelledChangesNothing() {
        select(QPoint(100, 100), QPoint(150, 140));
        // An empty answer is what a cancelled dialog gives. Selection, buttons and state must all
        // survive so that the user can go on from there.
        dialogs.fileAnswer.clear();
        shot->onclickSaveAsBtn();
        QVERIFY(shot->isVisible());
        QVERIFY(buttonsVisible());
        QCOMPARE(shot->captureState(), ScreenShot::Selected);
        QCOMPARE(shot->currentSelection(), QRect(100, 100, 50, 40));
    }

    void closingOnlyHides() {
        QPointer<ScreenShot> guard(shot);
        // close() returns false because the close is refused, and so WA_DeleteOnClose does not
        // take effect. Handling pending deletions right after makes a deletion that was merely
        // postponed show up in the guarded pointer.
        QVERIFY(!shot->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);
        QVERIFY(!shot->isVisible());
    }

    void startShotResetsAndShows() {
        select(QPoint(100, 100), QPoint(150, 140));
        // Hiding leaves the old selection in place, so startShot itself has to clear it as well as
        // show the overlay.
        shot->hide();
        shot->startShot(QStringLiteral("u7"));
        QVERIFY(shot->isVisible());
        QCOMPARE(shot->captureState(), ScreenShot::Idle);
        QVERIFY(buttonsHidden());
    }
};

BRIMLO_TEST_MAIN(TestScreenShot)
#include "tst_screenshot.moc"
