#pragma once

// Fonts at the sizes views are laid out with. Sizes are pixels (device-independent), as the layouts give
// them at the desktop's default font, and may be fractional. A person who asks the desktop for larger text
// (a higher font resolution: Xft.dpi, QT_FONT_DPI) gets every such size, and every fixed size laid out around
// text, grown by the same factor, so our windows keep their proportions beside the stock widgets.
//
// QFont takes whole pixel sizes only, so a fractional size is set as the point size that is that many
// pixels at the screen's logical resolution: the font keeps 13.5 as its size and `pixelSize()` reads it
// back. (Qt's font engines draw and measure at the nearest whole pixel size; layouts that compute with
// the size itself, such as line heights, get the exact value.)

#include <QFont>

namespace quenmar::ui {

// How much larger than the default the desktop draws text: its logical font resolution over 96 dpi.
qreal fontScale();
// A layout's fixed size in pixels (a height, a width, a margin laid out around text) at the desktop's
// font scale, rounded to whole pixels.
int scaled(int pixels);
qreal scaledF(qreal pixels);

// The application's font (the desktop's user-interface font) at `pixelSize` grown by `fontScale()`.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// The desktop's fixed-pitch font at `pixelSize` grown by `fontScale()`.
QFont monospacedFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// Sets `font` to exactly `pixelSize`, whole or fractional (no scaling: callers that lay out at the
// default font pass `scaledF(size)`).
void setPixelSize(QFont& font, qreal pixelSize);
// The size of `font` in pixels, fractional when it was set so; sizes set in points are converted at the
// screen's logical resolution.
qreal pixelSize(const QFont& font);

}  // namespace quenmar::ui
