#include "app/ui/ColorRoles.h"

#include "platform/Appearance.h"

namespace quenmar::ui {

namespace {

// The text colour at an opacity: the secondary and tertiary labels and separators stay the same hue as
// the text and blend with whatever they are drawn on.
QColor faded(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace

ColorRoles::ColorRoles(const QPalette& palette, std::optional<QColor> desktopAccent)
    : palette_(palette),
      accent_(desktopAccent),
      dark_(platform::colorSchemeOf(palette) == platform::ColorScheme::dark) {}

ColorRoles::ColorRoles(const QPalette& palette, const platform::Appearance* appearance)
    : ColorRoles(palette, appearance ? appearance->accentColor() : std::nullopt) {}

QColor ColorRoles::color(ColorRole role) const {
    const QColor text = palette_.color(QPalette::WindowText);
    switch (role) {
        case ColorRole::label:
            return text;
        case ColorRole::secondaryLabel:
            return faded(text, 0.6);
        case ColorRole::tertiaryLabel:
            return faded(text, 0.35);
        case ColorRole::separator:
            return faded(text, dark_ ? 0.16 : 0.12);
        case ColorRole::accent:
            return accent_ && accent_->isValid() ? *accent_ : palette_.color(QPalette::Highlight);
        case ColorRole::windowBackground:
            return palette_.color(QPalette::Window);
        case ColorRole::controlBackground:
            return palette_.color(QPalette::Base);
    }
    return text;
}

QColor ColorRoles::orange() const {
    return fixedOrange(dark_);
}

QColor ColorRoles::red() const {
    return fixedRed(dark_);
}

QColor fixedOrange(bool dark) {
    return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xB3, 0x47, 0x00);
}

QColor fixedRed(bool dark) {
    return dark ? QColor(0xFF, 0x69, 0x61) : QColor(0xD7, 0x00, 0x15);
}

}  // namespace quenmar::ui
