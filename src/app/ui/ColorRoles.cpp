/*
 * Turns a palette into the colours of the interface's roles, and measures how well one colour
 * reads on another. Text shades are the palette's text colour at lower opacities, while the
 * warning shades are fixed pairs chosen by whether the palette is dark, which is settled at
 * construction. The contrast measure blends a translucent colour onto its background first; the
 * placeholder pass relies on that to try the text colour at rising opacities.
 */
#include "app/ui/ColorRoles.h"

#include "platform/Appearance.h"

#include <algorithm>
#include <cmath>

namespace quenmar::ui {

namespace {

// The text colour at an opacity: the secondary and tertiary labels and separators stay the same hue as
// the text and blend with whatever they are drawn on.
QColor faded(QColor color, double opacity) {
    // Multiplied, not set, so a colour that is already translucent stays so: alpha 0.5 at opacity
    // 0.6 gives 0.3.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace

ColorRoles::ColorRoles(const QPalette& palette, std::optional<QColor> desktopAccent)
    : palette_(palette),
      accent_(desktopAccent),
      dark_(platform::colorSchemeOf(palette) == platform::ColorScheme::dark) {}

// The accent is read once, here; without an appearance there is none, and the palette's highlight
// serves instead.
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
    // Reached only by a value that is none of the roles above.
    return text;
}

QColor ColorRoles::orange() const {
    return fixedOrange(dark_);
}

QColor ColorRoles::red() const {
    return fixedRed(dark_);
}

QColor ColorRoles::caution() const {
    return fixedCaution(dark_);
}

QColor fixedOrange(bool dark) {
    return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xB3, 0x47, 0x00);
}

QColor fixedRed(bool dark) {
    return dark ? QColor(0xFF, 0x69, 0x61) : QColor(0xD7, 0x00, 0x15);
}

QColor fixedCaution(bool dark) {
    return dark ? QColor::fromRgbF(1.0f, 0.72f, 0.35f) : QColor::fromRgbF(0.66f, 0.34f, 0.0f);
}

namespace {

double channelLuminance(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    return 0.2126 * channelLuminance(color.redF()) + 0.7152 * channelLuminance(color.greenF()) +
           0.0722 * channelLuminance(color.blueF());
}

// The background counts as opaque: black at alpha 0.4 over white gives 0.6 in each channel.
QColor over(const QColor& foreground, const QColor& background) {
    const double alpha = foreground.alphaF();
    const auto mix = [alpha](double top, double bottom) { return top * alpha + bottom * (1 - alpha); };
    return QColor::fromRgbF(float(mix(foreground.redF(), background.redF())),
                            float(mix(foreground.greenF(), background.greenF())),
                            float(mix(foreground.blueF(), background.blueF())));
}

}  // namespace

// The WCAG ratio, from 1 for equal colours to 21 for black on white (1.05 / 0.05). Taking the
// larger luminance on top makes it the same for light on dark and dark on light.
double contrastRatio(const QColor& foreground, const QColor& background) {
    const QColor field = background.toRgb();
    const double top = luminance(over(foreground.toRgb(), field));
    const double bottom = luminance(field);
    return (std::max(top, bottom) + 0.05) / (std::min(top, bottom) + 0.05);
}

QPalette withReadablePlaceholders(QPalette palette) {
    // Each group is judged against its own field colour, and a placeholder that already reads well
    // is left as it is.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor field = palette.color(group, QPalette::Base);
        if (contrastRatio(palette.color(group, QPalette::PlaceholderText), field) >= kPlaceholderContrast)
            continue;
        // The faintest shade of the text that still reads, so a hint stays quieter than what is typed.
        QColor hint = palette.color(group, QPalette::Text);
        hint.setAlphaF(1.0f);
        // If no step reaches the contrast, the hint ends at 100 percent, the plain text colour.
        for (int percent = 40; percent <= 100; percent += 5) {
            hint.setAlphaF(float(percent / 100.0));
            if (contrastRatio(hint, field) >= kPlaceholderContrast) break;
        }
        palette.setColor(group, QPalette::PlaceholderText, hint);
    }
    return palette;
}

}  // namespace quenmar::ui
