#pragma once

// The tone of a status or note line, decided by a model and painted by a view: plain for the window's own
// text colour, secondary for ordinary reports (tertiary for the least of them), label for text that must
// read as primary, the fixed red of failures and orange of warnings, and the caution of the settings'
// privacy notice (a colour of its own, browner than the warning orange on a light window).
// Models keep the tone; views ask `toneColor` with the palette they paint on, again on a palette change.

#include "app/ui/ColorRoles.h"

#include <QColor>

namespace quenmar::ui {

enum class Tone { secondary, label, red, orange, plain, tertiary, caution };

inline QColor toneColor(Tone tone, const ColorRoles& colours) {
    switch (tone) {
        case Tone::secondary:
            return colours.color(ColorRole::secondaryLabel);
        case Tone::label:
            return colours.color(ColorRole::label);
        case Tone::red:
            return colours.red();
        case Tone::orange:
            return colours.orange();
        case Tone::plain:
            return colours.color(ColorRole::label);
        case Tone::tertiary:
            return colours.color(ColorRole::tertiaryLabel);
        case Tone::caution:
            return colours.caution();
    }
    return colours.color(ColorRole::secondaryLabel);
}

}  // namespace quenmar::ui
