/*
 * Records the application's style name and palette once, then weighs the desktop's scheme against
 * that recorded palette at the start and on every change signal. The record is held by a shared
 * pointer that the connected lambda captures, so it lives as long as the connection to the
 * appearance object does.
 */
#include "app/ui/views/DesktopScheme.h"

#include "app/ui/DarkPalette.h"
#include "platform/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace quenmar::ui {

namespace {

// What the platform gave before we changed anything, to go back to.
struct PlatformLook {
    QString styleName;
    QPalette palette;
    bool dark = false;  // our dark palette is in force
};

void apply(const platform::Appearance& appearance, PlatformLook& look) {
    const bool wantDark = needsDarkPalette(appearance.colorScheme(), look.palette);
    // A change signal that leads to the same outcome ends here, so style and palette are replaced
    // only when the answer flips.
    if (wantDark == look.dark) return;
    look.dark = wantDark;
    if (wantDark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    } else {
        // The factory returns null for a style name it does not know; the current style then stays
        // and only the palette is put back.
        if (QStyle* style = QStyleFactory::create(look.styleName)) QApplication::setStyle(style);
        QApplication::setPalette(look.palette);
    }
}

}  // namespace

void followDesktopScheme(platform::Appearance& appearance) {
    auto look = std::make_shared<PlatformLook>();
    // Style and palette must be read before the first apply, which may replace both.
    look->styleName = QApplication::style() ? QApplication::style()->name() : QString();
    look->palette = QApplication::palette();
    apply(appearance, *look);
    QObject::connect(&appearance, &platform::Appearance::changed, &appearance,
                     [&appearance, look] { apply(appearance, *look); });
}

}  // namespace quenmar::ui
