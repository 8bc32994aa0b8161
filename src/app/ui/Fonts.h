#pragma once

// Fonts at the sizes views are laid out with. Sizes are pixels (device-independent), as the layouts give
// them, and may be fractional.
//
// QFont takes whole pixel sizes only, so a fractional size is set as the point size that is that many
// pixels at the screen's logical resolution: the font keeps 13.5 as its size and `pixelSize()` reads it
// back. (Qt's font engines draw and measure at the nearest whole pixel size; layouts that compute with
// the size itself, such as line heights, get the exact value.)

#include <QFont>

namespace quenmar::ui {

// The application's font (the desktop's user-interface font) at `pixelSize`.
QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// The desktop's fixed-pitch font at `pixelSize`.
QFont monospacedFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// Sets `font` to `pixelSize`, whole or fractional.
void setPixelSize(QFont& font, qreal pixelSize);
// The size of `font` in pixels, fractional when it was set so; sizes set in points are converted at the
// screen's logical resolution.
qreal pixelSize(const QFont& font);

}  // namespace quenmar::ui
