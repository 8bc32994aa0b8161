#pragma once

// The application's glyph: a filled chevron pointing down under an arc that ends in a small arrow head,
// drawn in the given colour (the palette's text colour, so that it reads on light and dark panels). The
// tray, the About panel and the Assist window's logo draw it.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace quenmar::ui {

struct MenuBarIcon {
    // 20 by 20, at the given opacity (0.65 while busy).
    static QIcon make(const QColor& colour, qreal opacity = 1.0);
    // The glyph drawn `side` pixels square, for a view that shows it at a size of its own (an icon only
    // scales its pictures down).
    static QPixmap picture(const QColor& colour, int side, qreal opacity = 1.0);
};

}  // namespace quenmar::ui
