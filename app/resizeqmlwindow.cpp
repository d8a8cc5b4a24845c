/*
 * Maps the keypad number of a window area to a cursor shape and sets it on the borrowed window.
 */
#include "app/resizeqmlwindow.h"

#include <QWindow>

ResizeQmlWindow::ResizeQmlWindow(QObject* parent) : QObject(parent) {}

void ResizeQmlWindow::setWindow(QWindow* window) {
    m_window = window;
}

void ResizeQmlWindow::setMyCursor(int direct) {
    static const Qt::CursorShape shapes[] = {
        Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,  // top row
        Qt::SizeHorCursor,   Qt::ArrowCursor,   Qt::SizeHorCursor,    // middle row
        Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,  // bottom row
    };
    // The range check keeps the index within 0 to 8: direct 9 reads shapes[8], the bottom-right
    // diagonal.
    if (!m_window || direct < 1 || direct > 9) {
        return;
    }
    m_window->setCursor(QCursor(shapes[direct - 1]));
}
