/*
 * Grabs the screen, shows it shaded in a full-size overlay and lets the user mark, move and
 * stretch a rectangle of it. Mouse events drive m_state and recompute m_currentSelectRect; the
 * repaint they ask for cuts that rectangle out of the background and records the handle squares
 * that a later press is tested against. Releasing the button writes the result back to
 * m_beginPoint and m_endPoint, the base of the next drag. A confirmed capture is written as a JPG
 * and announced with finishPixmap(), and startShot() resets the state for a new shot.
 */
#include "media/screenshot.h"
#include "media/logging.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDesktopWidget>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "local/datapaths.h"
#include "local/dialogs.h"

namespace {

constexpr int buttonWidth = 54;
constexpr int buttonHeight = 32;
// draw8ControlPoint() centres the squares with offsets of 3, half this size, so the two have to
// change together.
constexpr int handleSize = 6;

// One axis of a normalised rectangle: start at the smaller value, length the distance but at least 1.
void normaliseAxis(int a, int b, int* start, int* length) {
    *start = qMin(a, b);
    *length = qMax(qAbs(a - b), 1);
}

QPushButton* makeButton(QWidget* parent, const QString& text, const QString& toolTip) {
    QPushButton* button = new QPushButton(text, parent);
    button->setFixedSize(buttonWidth, buttonHeight);
    if (!toolTip.isEmpty()) {
        button->setToolTip(toolTip);
    }
    // An explicitly hidden child stays hidden when the overlay is shown; showButtons() brings it
    // up once there is a selection.
    button->hide();
    return button;
}

QString pictureCacheFolder() {
    // Ends with a slash because sendCapture() appends the file name directly.
    return datapaths::dataFolder() + QStringLiteral("/Cache/img/");
}

}  // namespace

ScreenShot::ScreenShot(QWidget* parent)
    : QWidget(parent),
      m_confirmButton(makeButton(this, QStringLiteral("确定"), QString())),
      m_saveAsButton(makeButton(this, QStringLiteral("另存为"), QStringLiteral("保存为"))),
      m_cancelButton(makeButton(this, QStringLiteral("取消"), QStringLiteral("返回重新"))),
      m_tipBoxSize(300, 100),
      m_infoBoxSize(100, 60) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowState(Qt::WindowMaximized | Qt::WindowActive);
    // closeEvent() ignores the event, so a close() does not get as far as the deletion this asks
    // for.
    setAttribute(Qt::WA_DeleteOnClose);
    // Moves are needed without a pressed button too, for the tip box that follows the pointer and
    // for the cursor shape.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    connect(m_confirmButton, &QPushButton::clicked, this, &ScreenShot::onclickConfirmBtn);
    connect(m_saveAsButton, &QPushButton::clicked, this, &ScreenShot::onclickSaveAsBtn);
    connect(m_cancelButton, &QPushButton::clicked, this, &ScreenShot::onclickCancelBtn);
}

// Takes the picture before show(), since a visible overlay would become part of it.
void ScreenShot::startShot(QString Userid) {
    m_userId = Userid;
    initScreenShot();
    QScreen* screen = QGuiApplication::primaryScreen();
    m_bgPixmap = screen ? screen->grabWindow(0) : QPixmap();
    m_originX = 0;
    m_originY = 0;
    m_screenWidth = QApplication::desktop()->width();
    m_screenHeight = QApplication::desktop()->height();
    initScreenShot();
    // Without a window manager a maximised window keeps its size: cover the desktop explicitly.
    setGeometry(0, 0, m_screenWidth, m_screenHeight);
    show();
    raise();
    activateWindow();
}

void ScreenShot::loadBackgroundPixmap(QPixmap bgPixmap, int x, int y, int width, int height) {
    m_bgPixmap = bgPixmap;
    m_originX = x;
    m_originY = y;
    m_screenWidth = width;
    m_screenHeight = height;
    initScreenShot();
}

// Empties the handle squares so that old ones cannot be hit after the next selection.
// m_currentSelectRect keeps its value, which painting ignores while the state is Idle.
void ScreenShot::initScreenShot() {
    m_state = Idle;
    m_dragged = None;
    m_beginPoint = m_endPoint = m_beginMovePoint = m_endMovePoint = QPoint(0, 0);
    m_topLeftPoint = m_topRightPoint = m_bottomLeftPoint = m_bottomRightPoint = QRect();
    m_topPoint = m_bottomPoint = m_leftPoint = m_rightPoint = QRect();
    setCursor(Qt::CrossCursor);
}

void ScreenShot::cancelSelectedRect() {
    initScreenShot();
    hideButtons();
    update();
}

void ScreenShot::savePixmap() {}

// Accepts the corners in either order and treats the larger coordinate as exclusive. For (10,10)
// and (4,30) the result starts at (4,10) and is 6 wide and 20 high. Two equal points still give a
// 1x1 rectangle, so the result is never empty.
QRect ScreenShot::getRect(const QPoint& a, const QPoint& b) const {
    int left, top, width, height;
    normaliseAxis(a.x(), b.x(), &left, &width);
    normaliseAxis(a.y(), b.y(), &top, &height);
    return QRect(left, top, width, height);
}

// Works from the stored points rather than from m_currentSelectRect. During a stretch or move the
// pointer offset is applied on top of them; in the other states they already describe the
// selection.
QRect ScreenShot::getSelectedRect() {
    if (m_state == Stretching) {
        return getMoveControlSelectedRect();
    }
    if (m_state == Moving) {
        return getMoveAllSelectedRect();
    }
    return getRect(m_beginPoint, m_endPoint);
}

QRect ScreenShot::getMoveAllSelectedRect() {
    const QPoint d = m_endMovePoint - m_beginMovePoint;
    return getRect(m_beginPoint + d, m_endPoint + d);
}

// Limits a move by changing m_endMovePoint, so it has to run before getMoveAllSelectedRect() reads
// that point. With the left edge at 100, a press at x 130 and the pointer now at 20, the shift of
// -110 would put the edge at -10. The end point becomes 30, the shift -100 and the edge 0.
void ScreenShot::checkMoveEndPoint() {
    const QRect r = getRect(m_beginPoint, m_endPoint);
    const QPoint d = m_endMovePoint - m_beginMovePoint;
    if (r.left() + d.x() < 0) {
        m_endMovePoint.setX(qAbs(r.left() - m_beginMovePoint.x()));
    }
    if (r.top() + d.y() < 0) {
        m_endMovePoint.setY(qAbs(r.top() - m_beginMovePoint.y()));
    }
    if (r.right() + d.x() > m_screenWidth) {
        m_endMovePoint.setX(m_beginMovePoint.x() - r.right() + m_screenWidth);
    }
    if (r.bottom() + d.y() > m_screenHeight) {
        m_endMovePoint.setY(m_beginMovePoint.y() - r.bottom() + m_screenHeight);
    }
}

// Moves the edges that belong to the dragged handle and keeps the opposite ones. The first switch
// handles the horizontal axis and the second the vertical one, so a corner takes part in both. The
// base rectangle stays the one from before the drag, so successive moves do not add up. With the
// left edge at 100, pulling the Right handle to x 180 gives a width of 80; pulling it to 70 flips
// the selection to start at 70 with a width of 30.
QRect ScreenShot::getMoveControlSelectedRect() {
    const QRect r = getRect(m_beginPoint, m_endPoint);
    const QPoint p = m_endMovePoint;
    int left = r.left(), width = r.width(), top = r.top(), height = r.height();
    switch (m_dragged) {
        case TopLeft:
        case Left:
        case BottomLeft:
            normaliseAxis(p.x(), r.right(), &left, &width);
            break;
        case TopRight:
        case Right:
        case BottomRight:
            normaliseAxis(r.left(), p.x(), &left, &width);
            break;
        default:
            break;
    }
    switch (m_dragged) {
        case TopLeft:
        case Top:
        case TopRight:
            normaliseAxis(p.y(), r.bottom(), &top, &height);
            break;
        case BottomLeft:
        case Bottom:
        case BottomRight:
            normaliseAxis(r.top(), p.y(), &top, &height);
            break;
        default:
            break;
    }
    return QRect(left, top, width, height);
}

ScreenShot::controlPointEnum ScreenShot::getMoveControlState(const QPoint& p) const {
    if (!isPastSelecting()) {
        return None;
    }
    // On a small selection the squares overlap and the first match in this order wins; at the
    // single pixel of a 1x1 selection that is TopLeft.
    const std::pair<const QRect*, controlPointEnum> handles[] = {
        {&m_topLeftPoint, TopLeft},         {&m_topPoint, Top},
        {&m_topRightPoint, TopRight},       {&m_rightPoint, Right},
        {&m_bottomRightPoint, BottomRight}, {&m_bottomPoint, Bottom},
        {&m_bottomLeftPoint, BottomLeft},   {&m_leftPoint, Left},
    };
    for (const auto& handle : handles) {
        if (handle.first->contains(p)) {
            return handle.second;
        }
    }
    return None;
}

void ScreenShot::paintEvent(QPaintEvent*) {
    m_painter.begin(this);
    m_painter.setPen(QPen(Qt::blue, 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    m_painter.drawPixmap(m_originX, m_originY, m_bgPixmap);
    m_painter.fillRect(QRect(m_originX, m_originY, m_screenWidth, m_screenHeight), QColor(0, 0, 0, 100));
    if (m_state == Idle) {
        drawTipsText();
    } else {
        m_painter.drawRect(m_currentSelectRect);
        // The cut-out comes from the unshaded background and is drawn over the shade, which makes
        // the selection look bright.
        refreshCapturedPixmap();
        if (m_currentSelectRect.width() > 0 && m_currentSelectRect.height() != 0) {
            m_painter.drawPixmap(m_currentSelectRect.topLeft(), m_capturedPixmap);
        }
        // Comes after the picture so that the handles lie on top of it.
        draw8ControlPoint();
    }
    drawXYWHInfo();
    m_painter.end();
}

// The grabbed screen has devicePixelRatio() pixels per point of the overlay (a scale factor above 1).
QRect ScreenShot::inBackgroundPixels(const QRect& points) const {
    const qreal ratio = m_bgPixmap.devicePixelRatio();
    // At a ratio of 1.5 the rectangle at (10,20) sized 100x40 becomes (15,30) sized 150x60.
    return QRect(qRound(points.x() * ratio), qRound(points.y() * ratio), qRound(points.width() * ratio),
                 qRound(points.height() * ratio));
}

// The selection is in overlay coordinates while the background may be drawn at an offset, so the
// origin is subtracted before scaling to pixels.
void ScreenShot::refreshCapturedPixmap() {
    m_capturedPixmap =
        m_bgPixmap.copy(inBackgroundPixels(m_currentSelectRect.translated(-m_originX, -m_originY)));
}

void ScreenShot::drawTipsText() {
    const QPoint pointer = QCursor::pos();
    const int x = pointer.x();
    const int y = pointer.y();
    QString text = QStringLiteral("%1x%2").arg(x).arg(y);
    const QPoint at = inBackgroundPixels(QRect(x, y, 1, 1)).topLeft();
    const QImage pixel = m_bgPixmap.copy(at.x(), at.y(), 1, 1).toImage();
    // With a null background the copied pixel is null as well, and the colour line is left out.
    if (!pixel.isNull()) {
        const QColor colour = pixel.pixelColor(0, 0);
        text += QStringLiteral("\nRGB:%1,%2,%3\n").arg(colour.red()).arg(colour.green()).arg(colour.blue());
    }
    text += QStringLiteral("\n点击左键开始截图");
    text += QStringLiteral("\n点击右键或Esc键取消截图");
    const QRect box(QPoint(x + 3, y + 3), m_tipBoxSize);
    m_painter.fillRect(box, QColor(100, 100, 100, 200));
    m_painter.save();
    m_painter.setPen(Qt::white);
    m_painter.drawText(box, Qt::AlignCenter, text);
    m_painter.restore();
}

void ScreenShot::drawXYWHInfo() {
    if (m_state == Idle) {
        return;
    }
    const QRect& selection = m_currentSelectRect;
    // The 60 is the height of m_infoBoxSize. A selection starting at y 200 gets its box at 140,
    // just above it; one starting at 40 has no room there, so the box begins at 40, inside the
    // selection.
    const int top = selection.top() > 60 ? selection.top() - 60 : selection.top();
    const QRect box(QPoint(selection.left() + 5, top), m_infoBoxSize);
    const QString text = QStringLiteral("坐标") +
                         QStringLiteral(" \n x:%1 y:%2\n w:%3 h:%4\n")
                             .arg(selection.left(), 4)
                             .arg(selection.top(), 4)
                             .arg(selection.width(), 4)
                             .arg(selection.height(), 4) +
                         QStringLiteral("双击选择区域发送");
    m_painter.fillRect(box, QColor(239, 234, 228, 200));
    m_painter.save();
    // Five lines have to fit the 60 pixels of the box.
    QFont font = m_painter.font();
    font.setPixelSize(10);
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    m_painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    m_painter.restore();
}

// Centres a square on each corner and edge middle. right() and bottom() are the last pixels inside
// the selection, so their offset is -2 where the left and top use -3. A selection from x 100 with
// width 200 has right() 299, which puts the squares at x 97, 197 and 297.
void ScreenShot::draw8ControlPoint() {
    const QRect& s = m_currentSelectRect;
    const int left = s.left() - 3;
    const int right = s.right() - 2;
    const int midX = s.left() + s.width() / 2 - 3;
    const int top = s.top() - 3;
    const int bottom = s.bottom() - 2;
    const int midY = s.top() + s.height() / 2 - 3;
    const QSize size(handleSize, handleSize);
    m_topLeftPoint = QRect(QPoint(left, top), size);
    m_topRightPoint = QRect(QPoint(right, top), size);
    m_bottomLeftPoint = QRect(QPoint(left, bottom), size);
    m_bottomRightPoint = QRect(QPoint(right, bottom), size);
    m_topPoint = QRect(QPoint(midX, top), size);
    m_bottomPoint = QRect(QPoint(midX, bottom), size);
    m_leftPoint = QRect(QPoint(left, midY), size);
    m_rightPoint = QRect(QPoint(right, midY), size);
    const QColor blue(0, 0, 255);
    for (const QRect* handle : {&m_topLeftPoint, &m_topRightPoint, &m_bottomLeftPoint, &m_bottomRightPoint,
                                &m_topPoint, &m_bottomPoint, &m_leftPoint, &m_rightPoint}) {
        m_painter.fillRect(*handle, blue);
    }
}

// Starts one of three gestures: a new selection from Idle, a move when the press is inside a
// finished selection, or a stretch when it is on a handle. A handle wins over the area inside,
// which is why the move branch excludes handle hits. A press elsewhere changes nothing.
void ScreenShot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint pos = event->localPos().toPoint();
    if (m_state == Idle) {
        m_state = Selecting;
        m_beginPoint = pos;
        hideButtons();
    } else if (isPastSelecting()) {
        if (getSelectedRect().contains(pos) && getMoveControlState(pos) == None) {
            m_state = Moving;
            m_beginMovePoint = pos;
            hideButtons();
        }
    }
    // After the Idle branch above the state is Selecting, for which this returns None, so a new
    // selection cannot turn into a stretch.
    const controlPointEnum hit = getMoveControlState(pos);
    if (hit != None) {
        m_state = Stretching;
        m_dragged = hit;
        m_beginMovePoint = pos;
        hideButtons();
    }
}

void ScreenShot::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->localPos().toPoint();
    if (m_state == Selecting) {
        m_endPoint = pos;
        m_currentSelectRect = getRect(m_beginPoint, pos);
    } else if (m_state == Moving) {
        m_endMovePoint = pos;
        checkMoveEndPoint();
        m_currentSelectRect = getMoveAllSelectedRect();
    } else if (m_state == Stretching) {
        m_endMovePoint = pos;
        m_currentSelectRect = getMoveControlSelectedRect();
    }
    update();
    updateMouseShape(pos);
}

void ScreenShot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint pos = event->localPos().toPoint();
    if (m_state == Selecting) {
        m_state = Selected;
        m_currentSelectRect = getRect(m_beginPoint, pos);
    } else if (m_state == Moving) {
        m_state = Moved;
        m_endMovePoint = pos;
        checkMoveEndPoint();
        m_currentSelectRect = getMoveAllSelectedRect();
    } else if (m_state == Stretching) {
        m_state = Stretched;
        m_endMovePoint = pos;
        m_currentSelectRect = getMoveControlSelectedRect();
    } else {
        // A release that ends no drag, such as the second one of a double click, must not bring
        // the buttons back.
        return;
    }
    updateBeginEndPointValue();
}

// Makes the finished rectangle the base for the next drag. The end point lies one past right() and
// bottom() because getRect() takes the distance as the size: for left 4 and width 6, right() is 9
// and the end 10, which gives 6 again. Without the +1 the selection would shrink by a pixel after
// each drag.
void ScreenShot::updateBeginEndPointValue() {
    const QRect& s = m_currentSelectRect;
    m_beginPoint = s.topLeft();
    m_endPoint = QPoint(s.right() + 1, s.bottom() + 1);
    update();
    // The buttons line up leftwards from the lower right corner: with right() at 500 they start at
    // 446, 392 and 338.
    m_cancelButton->move(s.right() - buttonWidth, s.bottom());
    m_saveAsButton->move(s.right() - 2 * buttonWidth, s.bottom());
    m_confirmButton->move(s.right() - 3 * buttonWidth, s.bottom());
    showButtons();
}

void ScreenShot::updateMouseShape(const QPoint& p) {
    switch (m_state) {
        case Idle:
        case Selecting:
            setCursor(Qt::CrossCursor);
            break;
        case Selected:
        case Moved:
        case Stretched:
            if (getSelectedRect().contains(p)) {
                setCursor(Qt::OpenHandCursor);
            } else {
                updateMoveControlMouseShape(getMoveControlState(p));
            }
            break;
        case Moving:
            setCursor(Qt::OpenHandCursor);
            break;
        case Stretching:
            // Uses the handle that was grabbed, because the pointer can leave its square during
            // the drag.
            updateMoveControlMouseShape(m_dragged);
            break;
    }
}

void ScreenShot::updateMoveControlMouseShape(controlPointEnum point) {
    switch (point) {
        case TopLeft:
        case BottomRight:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case Top:
        case Bottom:
            setCursor(Qt::SizeVerCursor);
            break;
        case TopRight:
        case BottomLeft:
            setCursor(Qt::SizeBDiagCursor);
            break;
        case Left:
        case Right:
            setCursor(Qt::SizeHorCursor);
            break;
        case None: {
            // Read from the working folder; the hot spot defaults to the picture's centre.
            const QPixmap picture(QStringLiteral("./qss/screenshot/cursor_03.png"));
            setCursor(picture.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(picture));
            break;
        }
    }
}

// Writes the selection into the cache folder and hides the overlay whether or not that worked;
// listeners hear of a successful save only.
void ScreenShot::sendCapture(const QString& timeStamp) {
    const QString folder = pictureCacheFolder();
    const QString path = folder + QStringLiteral("截图") + timeStamp + QStringLiteral(".jpg");
    qCDebug(lcMedia).noquote() << "picName:" << path;
    // The selection may have changed since the last paint, so the cut-out is made again before
    // saving.
    refreshCapturedPixmap();
    // A capture that could not be written is not handed on as if it had been.
    if (QDir().mkpath(folder) && m_capturedPixmap.save(path, "JPG")) {
        emit finishPixmap(path, m_userId);
    } else {
        qCDebug(lcMedia).noquote() << "ScreenShot 截图保存失败:" << path;
    }
    hide();
}

void ScreenShot::onclickConfirmBtn() {
    if (!isPastSelecting()) {
        return;
    }
    sendCapture(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
}

// Inside the selection, the first click of the pair has already gone through Moving to Moved
// without a shift, so the rectangle sent here is unchanged. The stamp is in seconds since the
// epoch, unlike the readable one from the confirm button.
void ScreenShot::mouseDoubleClickEvent(QMouseEvent*) {
    if (!isPastSelecting()) {
        return;
    }
    sendCapture(QString::number(QDateTime::currentDateTime().toTime_t()));
}

void ScreenShot::onclickSaveAsBtn() {
    const QString fileName = Dialogs::current().getSaveFileName(this, QStringLiteral("文件另存为"), QString(),
                                                                QStringLiteral("Images (*.jpg *.png *.bmp)"));
    // A cancelled dialog returns an empty name; the overlay and selection then stay as they are.
    if (fileName.isEmpty()) {
        return;
    }
    if (isPastSelecting()) {
        refreshCapturedPixmap();
    }
    // No format is passed, so Qt chooses it from the extension of the file name.
    m_capturedPixmap.save(fileName);
    hide();
}

// Leaves the state and selection untouched; the next startShot() resets them.
void ScreenShot::onclickCancelBtn() {
    hide();
}

// Works in two steps: with a finished selection the first call discards it and returns to Idle,
// and the next one hides the overlay. isPastSelecting() would not do as the test, since it also
// covers Moving and Stretching, and a running drag hides the overlay at once.
void ScreenShot::cancelOrHide() {
    if (m_state == Selected || m_state == Moved || m_state == Stretched) {
        initScreenShot();
        hideButtons();
        update();
    } else {
        hide();
    }
}

void ScreenShot::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        event->ignore();
        return;
    }
    cancelOrHide();
}

void ScreenShot::contextMenuEvent(QContextMenuEvent*) {
    cancelOrHide();
}

// Hiding the buttons here covers each way of hiding the overlay, so the next shot starts without
// them.
void ScreenShot::hideEvent(QHideEvent* event) {
    hideButtons();
    QWidget::hideEvent(event);
}

void ScreenShot::closeEvent(QCloseEvent* event) {
    // The overlay lives as long as the process and is published to the front end: closing only hides it.
    event->ignore();
    hide();
}

void ScreenShot::showButtons() {
    m_confirmButton->show();
    m_saveAsButton->show();
    m_cancelButton->show();
}

void ScreenShot::hideButtons() {
    m_confirmButton->hide();
    m_saveAsButton->hide();
    m_cancelButton->hide();
}
