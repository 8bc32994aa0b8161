#include "app/assistwindow/core/AssistAccent.h"

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

struct AccentEntry {
    AssistAccent accent;
    QRgb light;
    QRgb dark;
};

constexpr std::array<AccentEntry, 7> kAccents{{
    {AssistAccent::system, 0, 0},
    {AssistAccent::blue, 0x2563EB, 0x60A5FA},
    {AssistAccent::teal, 0x0F766E, 0x2DD4BF},
    {AssistAccent::green, 0x15803D, 0x4ADE80},
    {AssistAccent::purple, 0x7C3AED, 0xA78BFA},
    {AssistAccent::orange, 0xC2410C, 0xFB923C},
    {AssistAccent::graphite, 0x4B5563, 0x9CA3AF},
}};

const AccentEntry& entry(AssistAccent accent) {
    return *std::find_if(kAccents.cbegin(), kAccents.cend(),
                         [accent](const AccentEntry& e) { return e.accent == accent; });
}

AccentRGB fromBytes(QRgb rgb) {
    return {qRed(rgb) / 255.0, qGreen(rgb) / 255.0, qBlue(rgb) / 255.0};
}

}  // namespace

QString settingsTitle(AssistAccent accent) {
    if (accent == AssistAccent::system) return QStringLiteral("System (default)");
    const QString raw = rawValue(accent);
    return raw.left(1).toUpper() + raw.mid(1);
}

AssistAccentSettings::AssistAccentSettings() {
    setObjectName(changedNotification);
}

AssistAccentSettings& AssistAccentSettings::center() {
    static AssistAccentSettings instance;
    return instance;
}

AssistAccent AssistAccentSettings::accent(const platform::Preferences& defaults) {
    const std::optional<QString> stored = defaults.stringValue(key);
    if (!stored) return AssistAccent::system;
    return fromRawValue<AssistAccent>(*stored).value_or(AssistAccent::system);
}

AccentRGB::AccentRGB(const QColor& colour) {
    const QColor rgb = (colour.isValid() ? colour : AssistAccentPalette::systemBlue()).toRgb();
    r = rgb.redF();
    g = rgb.greenF();
    b = rgb.blueF();
}

double AccentRGB::luminance() const {
    using AssistAccentPalette::linear;
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

QColor AccentRGB::toColor(double alpha) const {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(alpha));
}

namespace AssistAccentPalette {

namespace {

bool readsOnAll(const AccentRGB& colour, const std::vector<AccentRGB>& backgrounds, double minimum) {
    const double luminance = colour.luminance();
    return std::all_of(backgrounds.cbegin(), backgrounds.cend(), [&](const AccentRGB& background) {
        return contrast(luminance, background.luminance()) >= minimum;
    });
}

const AccentRGB kBlack{0, 0, 0};
const AccentRGB kWhite{1, 1, 1};

Style resolve(const QPalette& palette, AssistAccent accent) {
    const bool dark = isDark(palette);
    const AccentRGB textBackground(palette.color(QPalette::Base));
    const AccentRGB accentColour(palette.color(QPalette::Highlight));
    const AccentRGB window(palette.color(QPalette::Window));

    Style style;
    style.fill = base(accent, dark, accentColour);
    const double fillLuminance = style.fill.luminance();
    style.onFill = contrast(fillLuminance, 1) >= contrast(fillLuminance, 0) ? kWhite : kBlack;
    style.chipFill = {0.14 * style.fill.r + 0.86 * textBackground.r,
                      0.14 * style.fill.g + 0.86 * textBackground.g,
                      0.14 * style.fill.b + 0.86 * textBackground.b};
    style.chipText = readable(style.fill, {style.chipFill}, 4.5);
    style.graphic = readable(style.fill, {textBackground}, 3.0);
    if (accent == AssistAccent::system) {
        style.text = accentColour;
        style.bar = accentColour;
        style.barAlpha = 0.55;
        style.selectionAlpha = 0.85;
        style.onSelection = kWhite;
    } else {
        style.text = readable(style.fill, {textBackground, window}, 4.5);
        style.bar = readable(style.fill, {textBackground, window}, 3.0);
        style.barAlpha = 1.0;
        style.selectionAlpha = 1.0;
        style.onSelection = style.onFill;
    }
    style.bubbleAlpha = 0.14;
    return style;
}

// A colour of the palette itself, given an opacity unless that is exactly 1.
QColor paletteColour(const QPalette& palette, QPalette::ColorRole role, double alpha) {
    QColor colour = palette.color(role);
    if (alpha != 1.0) colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

}  // namespace

QColor systemBlue() {
    // The highlight of Qt's own style.
    return QColor(0x30, 0x8C, 0xC6);
}

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

double linear(double component) {
    return component <= 0.03928 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

double contrast(double luminanceA, double luminanceB) {
    return (std::max(luminanceA, luminanceB) + 0.05) / (std::min(luminanceA, luminanceB) + 0.05);
}

AccentRGB base(AssistAccent accent, bool dark, const AccentRGB& system) {
    if (accent == AssistAccent::system) return system;
    const AccentEntry& e = entry(accent);
    return fromBytes(dark ? e.dark : e.light);
}

AccentRGB pushTarget(double darkestLuminance) {
    return darkestLuminance > 0.4 ? kBlack : kWhite;
}

AccentRGB readable(const AccentRGB& colour, const std::vector<AccentRGB>& backgrounds, double minimum) {
    if (readsOnAll(colour, backgrounds, minimum)) return colour;
    double darkest = 1;
    for (const AccentRGB& background : backgrounds) darkest = std::min(darkest, background.luminance());
    const AccentRGB target = pushTarget(darkest);
    for (int k = 1; k <= 20; ++k) {
        const double t = k / 20.0;
        const AccentRGB candidate{colour.r + t * (target.r - colour.r), colour.g + t * (target.g - colour.g),
                                  colour.b + t * (target.b - colour.b)};
        if (readsOnAll(candidate, backgrounds, minimum)) return candidate;
    }
    return target;
}

Style resolve(const QPalette& palette, const platform::Preferences& defaults) {
    return resolve(palette, AssistAccentSettings::accent(defaults));
}

QColor color(Role role, const platform::Preferences& defaults, const QPalette& palette) {
    const AssistAccent accent = AssistAccentSettings::accent(defaults);
    const Style style = resolve(palette, accent);
    const bool system = accent == AssistAccent::system;
    switch (role) {
        case Role::text:
            return system ? paletteColour(palette, QPalette::Highlight, 1) : style.text.toColor();
        case Role::link:
            return system ? paletteColour(palette, QPalette::Link, 1) : style.text.toColor();
        case Role::bar:
            return system ? paletteColour(palette, QPalette::Highlight, style.barAlpha) : style.bar.toColor();
        case Role::bubble:
            return system ? paletteColour(palette, QPalette::Highlight, style.bubbleAlpha)
                          : style.fill.toColor(style.bubbleAlpha);
        case Role::selection:
            return system ? paletteColour(palette, QPalette::Highlight, style.selectionAlpha)
                          : style.fill.toColor();
        case Role::onSelection:
            return style.onSelection.toColor();
        case Role::graphic:
            return style.graphic.toColor();
        case Role::fill:
            return system ? paletteColour(palette, QPalette::Highlight, 1) : style.fill.toColor();
    }
    return style.fill.toColor();
}

}  // namespace AssistAccentPalette

}  // namespace quenmar
