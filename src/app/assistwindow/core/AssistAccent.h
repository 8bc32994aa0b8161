#pragma once

// The Assist window's accent colour: the accents a user can pick, the setting that stores the choice, the
// announcement of a change, and the palette derived from the accent for a light or dark palette. Every
// colour is checked for contrast against the backgrounds it is drawn on and pushed towards black or white
// until it reads well. Nothing is cached: readers ask for a colour when they paint, with their palette.

#include "common/RawValues.h"
#include "platform/Preferences.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace quenmar {

enum class AssistAccent { system, blue, teal, green, purple, orange, graphite };

constexpr RawValueTable<AssistAccent, 7> rawValueTable(AssistAccent) {
    return {{{AssistAccent::system, "system"},
             {AssistAccent::blue, "blue"},
             {AssistAccent::teal, "teal"},
             {AssistAccent::green, "green"},
             {AssistAccent::purple, "purple"},
             {AssistAccent::orange, "orange"},
             {AssistAccent::graphite, "graphite"}}};
}

// How the settings window lists the accent: "System (default)", "Blue", "Teal", ...
QString settingsTitle(AssistAccent accent);

// The stored choice and its announcement. Whoever writes the setting (the settings window) emits
// `changed()` of `center()` afterwards; windows restyle on it.
class AssistAccentSettings final : public QObject {
    Q_OBJECT

public:
    static inline const QString changedNotification = QStringLiteral("QuenmarAssistAccentChanged");
    static inline const QString key = QStringLiteral("assistAccentColour");

    static AssistAccentSettings& center();

    // Missing, or anything but one of the raw values, is `system`.
    static AssistAccent accent(const platform::Preferences& defaults);

signals:
    void changed();

private:
    AssistAccentSettings();
};

// An opaque sRGB colour, each component 0 to 1.
struct AccentRGB {
    double r = 0;
    double g = 0;
    double b = 0;

    AccentRGB() = default;
    AccentRGB(double red, double green, double blue) : r(red), g(green), b(blue) {}
    // Alpha is dropped; a colour that is not valid reads as the system blue.
    explicit AccentRGB(const QColor& colour);

    // Relative luminance.
    double luminance() const;
    QColor toColor(double alpha = 1.0) const;

    bool operator==(const AccentRGB&) const = default;
};

namespace AssistAccentPalette {

enum class Role { text, link, bar, bubble, selection, onSelection, graphic, fill };

inline constexpr std::array<Role, 8> kAllRoles{Role::text,    Role::link,      Role::bar,
                                               Role::bubble,  Role::selection, Role::onSelection,
                                               Role::graphic, Role::fill};

// The palette resolved for one light or dark palette.
struct Style {
    AccentRGB fill;      // the accent itself: round buttons, selections
    AccentRGB onFill;    // black or white, for symbols and text on `fill`
    AccentRGB chipFill;  // a pale tint for chip backgrounds
    AccentRGB chipText;  // readable on `chipFill`
    AccentRGB graphic;   // marks and rings on the text background
    AccentRGB text;      // accent-coloured text
    AccentRGB bar;       // thin bars and rules
    double barAlpha = 1;
    double bubbleAlpha = 0.14;
    double selectionAlpha = 1;
    AccentRGB onSelection;  // text on a selected row

    bool operator==(const Style&) const = default;
};

// The colour used where a colour cannot be read.
QColor systemBlue();

// Qt has no colour-scheme query: a palette whose window is darker than mid-grey is a dark one.
bool isDark(const QPalette& palette);

double linear(double component);
double contrast(double luminanceA, double luminanceB);
// A named accent's base colour for the appearance; `system` gives `system` unchanged.
AccentRGB base(AssistAccent accent, bool dark, const AccentRGB& system);
// What a colour that lacks contrast is pushed towards: black over backgrounds whose darkest luminance
// is above 0.4, else white.
AccentRGB pushTarget(double darkestLuminance);
// The colour unchanged when it reaches `minimum` against every background; else the first of 20 steps
// towards the push target that does; else the target itself.
AccentRGB readable(const AccentRGB& colour, const std::vector<AccentRGB>& backgrounds, double minimum);

// The palette for the accent stored in `defaults`, against the text background (Base), window (Window)
// and control accent (Highlight) of `palette`.
Style resolve(const QPalette& palette, const platform::Preferences& defaults);
// One role's colour for the stored accent and the given palette; call it when painting.
QColor color(Role role, const platform::Preferences& defaults, const QPalette& palette);

}  // namespace AssistAccentPalette

}  // namespace quenmar
