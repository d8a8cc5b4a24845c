/*
 * Places windows by plain arithmetic on the sizes and rectangles passed in, without asking the
 * screen itself.
 */
#include "web/screenfit.h"

#include <QtGlobal>

namespace screenfit {

QRect centred(const QSize& wanted, const QSize& desktop, const QRect& available) {
    // Both sides must fit: 1000x600 on 1920x1080 lands at (460, 240).
    if (wanted.width() <= desktop.width() && wanted.height() <= desktop.height()) {
        return QRect((desktop.width() - wanted.width()) / 2, (desktop.height() - wanted.height()) / 2,
                     wanted.width(), wanted.height());
    }
    QRect placed(QPoint(), wanted.boundedTo(available.size()));
    placed.moveCenter(available.center());
    return placed;
}

QPoint within(const QPoint& wanted, const QSize& size, const QRect& available) {
    // The outer qMax wins, so a window wider than the room starts at its left edge.
    const int x =
        qMax(available.left(), qMin(wanted.x(), available.left() + available.width() - size.width()));
    const int y =
        qMax(available.top(), qMin(wanted.y(), available.top() + available.height() - size.height()));
    return QPoint(x, y);
}

}  // namespace screenfit
