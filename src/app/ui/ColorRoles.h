#pragma once

// The colours views ask for by what they are for, never by value: resolved from the palette a view paints
// with and, for the accent, the desktop's appearance. Whether the colours are the dark or the light ones
// follows the palette, since that is what they are drawn on. Views resolve them again on a palette change
// and on the appearance's `changed()` signal.
//
//   const ColorRoles colors(palette(), appearance);
//   label->setStyleSheet(...colors.color(ColorRole::secondaryLabel)...)

#include <QColor>
#include <QPalette>

#include <optional>

namespace quenmar::platform {
class Appearance;
}

namespace quenmar::ui {

enum class ColorRole {
    label,              // primary text
    secondaryLabel,     // subtitles, details, hints
    tertiaryLabel,      // placeholder-like, least important text
    separator,          // thin lines between content
    accent,             // the desktop's accent, else the palette's highlight
    windowBackground,   // behind a window's content
    controlBackground,  // behind text fields, lists and other content controls
};

class ColorRoles {
public:
    explicit ColorRoles(const QPalette& palette, std::optional<QColor> desktopAccent = std::nullopt);
    // The appearance may be null: the palette's highlight is then the accent.
    ColorRoles(const QPalette& palette, const platform::Appearance* appearance);

    bool isDark() const { return dark_; }
    QColor color(ColorRole role) const;
    // The fixed orange of warnings and the fixed red of failures, in their light or dark variant.
    QColor orange() const;
    QColor red() const;
    // The privacy notice's fixed caution colour, in its light or dark variant.
    QColor caution() const;

private:
    QPalette palette_;
    std::optional<QColor> accent_;
    bool dark_;
};

// The fixed warning orange and failure red. The light variants are deep enough to read as text on a
// light window; the dark ones bright enough on a dark window.
QColor fixedOrange(bool dark);
QColor fixedRed(bool dark);
// The caution of a notice about where data goes: brown on a light window, a light orange on a dark one.
QColor fixedCaution(bool dark);

// How far apart two colours read (1 to 21, as the accessibility guidelines measure it), `foreground` laid
// over `background` by its opacity.
double contrastRatio(const QColor& foreground, const QColor& background);

// The least contrast a placeholder (a field's format hint) keeps against its field.
inline constexpr double kPlaceholderContrast = 3.0;

// `palette` with a placeholder colour in every colour group that reads on that group's field: the palette's
// own where it does, else its text colour faded over the field just enough. A palette that leaves the
// placeholder at Qt's default (half-transparent black) would otherwise hide every hint on a dark field.
QPalette withReadablePlaceholders(QPalette palette);

}  // namespace quenmar::ui
