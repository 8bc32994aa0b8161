/*
 * Builds a complete dark palette from fixed colours and decides whether it is needed. The general
 * colours go in first for every colour group, then the inactive and disabled groups get their
 * exceptions, and withReadablePlaceholders has the last word on the hints.
 */
#include "app/ui/DarkPalette.h"

#include "app/ui/ColorRoles.h"

namespace quenmar::ui {

QPalette darkPalette() {
    const QColor window(0x32, 0x32, 0x32);
    const QColor base(0x1E, 0x1E, 0x1E);
    const QColor button(0x3C, 0x3C, 0x3C);
    const QColor text(0xE6, 0xE6, 0xE6);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor highlight(0x2A, 0x6F, 0xDB);

    QPalette palette(button, window);  // derives light, mid, dark and shadow from the button colour
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x28, 0x28, 0x28));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xFF, 0x69, 0x61));
    palette.setColor(QPalette::ToolTipBase, QColor(0x46, 0x46, 0x46));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x5A, 0xA2, 0xFF));
    palette.setColor(QPalette::LinkVisited, QColor(0xB4, 0x8C, 0xFF));
    // The text colour at 45% over the field: 230 over a base of 30 comes to about 120, a mid grey.
    QColor placeholder = text;
    placeholder.setAlphaF(0.45f);
    palette.setColor(QPalette::PlaceholderText, placeholder);

    // setColor without a group writes all the groups, so these exceptions must follow the general
    // colours or be overwritten.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x46, 0x46, 0x46));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    // A disabled field takes the window's colour and so no longer stands out as a darker box.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x46, 0x46, 0x46));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    // Must come last: it judges each group's placeholder against that group's field, and the
    // disabled one has just changed.
    return withReadablePlaceholders(palette);
}

bool needsDarkPalette(platform::ColorScheme scheme, const QPalette& platformPalette) {
    return scheme == platform::ColorScheme::dark &&
           platform::colorSchemeOf(platformPalette) == platform::ColorScheme::light;
}

}  // namespace quenmar::ui
