/*
 * Declares the overlay widget and the state it keeps between events. m_state tells which gesture
 * is running, the begin and end points hold the selection a drag starts from, and
 * m_currentSelectRect is what painting and saving use. Positions are in overlay points, and
 * inBackgroundPixels() scales them for the grabbed picture.
 */
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QPushButton;

// The full-screen screenshot overlay: the grabbed screen under a shade, a selection that can be drawn,
// moved and stretched by eight handles, and sent to the conversation, saved elsewhere or cancelled.
class ScreenShot : public QWidget {
    Q_OBJECT
public:
    // The order matters: isPastSelecting() compares with Selected, so a state placed before it
    // counts as having no finished selection.
    enum CaptureState {
        Idle,
        Selecting,
        Selected,
        Moving,
        Moved,
        Stretching,
        Stretched,
    };
    // Clockwise from the top-left corner.
    enum controlPointEnum {
        None = 0,
        TopLeft = 1,
        Top = 2,
        TopRight = 3,
        Right = 4,
        BottomRight = 5,
        Bottom = 6,
        BottomLeft = 7,
        Left = 8,
    };

    explicit ScreenShot(QWidget* parent = nullptr);

    CaptureState captureState() const { return m_state; }
    QRect currentSelection() const { return m_currentSelectRect; }

signals:
    // Emitted after the JPG has been written; Userid is the value that was given to startShot().
    void finishPixmap(QString strshotfilepath, QString Userid);

public slots:
    void startShot(QString Userid);
    void loadBackgroundPixmap(QPixmap bgPixmap, int x, int y, int width, int height);
    void cancelSelectedRect();
    void savePixmap();
    void onclickSaveAsBtn();
    void onclickCancelBtn();
    void onclickConfirmBtn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initScreenShot();
    // Also true during Moving and Stretching, when a selection exists but is still changing.
    bool isPastSelecting() const { return m_state >= Selected; }
    QRect getRect(const QPoint& a, const QPoint& b) const;
    QRect getSelectedRect();
    QRect getMoveAllSelectedRect();
    QRect getMoveControlSelectedRect();
    void checkMoveEndPoint();
    controlPointEnum getMoveControlState(const QPoint& p) const;
    void updateBeginEndPointValue();
    void updateMouseShape(const QPoint& p);
    void updateMoveControlMouseShape(controlPointEnum point);
    void drawTipsText();
    void drawXYWHInfo();
    void draw8ControlPoint();
    void refreshCapturedPixmap();
    QRect inBackgroundPixels(const QRect& points) const;
    void sendCapture(const QString& timeStamp);
    void cancelOrHide();
    void showButtons();
    void hideButtons();

    QPushButton* m_confirmButton;
    QPushButton* m_saveAsButton;
    QPushButton* m_cancelButton;

    // Handle squares in overlay coordinates, set while painting; after a reset they are empty and
    // contain no point until the next selection is drawn.
    QRect m_topLeftPoint, m_topRightPoint, m_bottomLeftPoint, m_bottomRightPoint;
    QRect m_topPoint, m_bottomPoint, m_leftPoint, m_rightPoint;

    // The begin and end points stay fixed during a move or stretch. The two move points hold the
    // press and the latest pointer position, and their difference is the shift of a move.
    QPoint m_beginPoint, m_endPoint, m_beginMovePoint, m_endMovePoint;
    QRect m_currentSelectRect;
    // Active between begin() and end() in paintEvent(), so the draw helpers can be called only
    // from there.
    QPainter m_painter;
    QPixmap m_bgPixmap;
    QPixmap m_capturedPixmap;
    CaptureState m_state = Idle;
    // Set by the press that starts a stretch; it means nothing in the other states.
    controlPointEnum m_dragged = None;

    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_originX = 0;
    int m_originY = 0;
    const QSize m_tipBoxSize;
    const QSize m_infoBoxSize;

    QString m_userId;
};
