#pragma once

// Where an Assist window opens and how it is kept on its screen. Frames are outer frames in screen
// coordinates; both rules treat the top and bottom edges alike, so they hold with y growing either way.

#include <QRect>

namespace quenmar::AssistWindowGeometry {

// A new window on a screen with the usable area `visible`: at its right edge, a margin of up to 16 from
// it, about 40% as wide (460 to 760) and 86% as tall (at least 420), centred vertically.
QRect initialFrame(const QRect& visible);
// `frame` moved back inside `visible`, shrunk only where it is larger than it.
QRect constrained(const QRect& frame, const QRect& visible);
// `frame` grown to at least `least`: wider to the left from the same right edge (the side a window opens
// at), taller downwards.
QRect grownTo(const QRect& frame, const QSize& least);

}  // namespace quenmar::AssistWindowGeometry
