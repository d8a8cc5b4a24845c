#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the web windows go on a screen too small for their usual size (a small screen, or a large
// scale factor): never larger than the room the screen offers, never beyond its edges.
namespace screenfit {

// wanted centred on the desktop (its usual place); on a desktop it does not fit, as much of it as fits,
// centred in the available room.
QRect centred(const QSize& wanted, const QSize& desktop, const QRect& available);

// wanted as a top-left corner, moved back just as far as the window of that size needs to stay in room.
QPoint within(const QPoint& wanted, const QSize& size, const QRect& available);

}  // namespace screenfit
