#pragma once

// Icons for the symbol names views use ("doc.on.doc", "plus", ...).
//
// Each known symbol stands either for a name of the freedesktop icon theme (looked up with
// QIcon::fromTheme, so the user's theme draws it; names it lacks come from Adwaita, which the application
// installs) or, where no theme has a fitting picture, for a drawing of our own in the resources. The
// first lookup prepares the icon theme: it adds the standard icon folders when the platform gave none
// and makes Adwaita the theme that fills gaps.
//
// Symbols are template images: views draw them in one colour of their choosing (a colour role), so they
// fit light and dark windows alike. An unknown symbol gives a null icon, and views then show none.

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace quenmar::ui {

// The icon-theme name a symbol stands for; empty for a symbol drawn by us or not known.
QString themeIconName(const QString& symbol);
// Every symbol the map knows.
QStringList knownSymbols();

// The symbol as the theme (or our drawing) paints it.
QIcon symbolIcon(const QString& symbol);
// The symbol as a template image in `color`; the disabled state is faded to 40%.
QIcon symbolIcon(const QString& symbol, const QColor& color);
// Any icon as a template image in `color`: every pixel takes the colour, keeping its own opacity.
QIcon tintedIcon(const QIcon& icon, const QColor& color);

}  // namespace quenmar::ui
