#pragma once

// A status or report line as a model decides it: the text, the tone it is painted in and, where the
// line is cut or trimmed, the tool tip that holds the whole of it. A view shows the three together.

#include "app/ui/Tone.h"

#include <QString>

namespace quenmar::ui {

struct StatusText {
    QString text;
    Tone tone = Tone::secondary;
    // Empty: none.
    QString toolTip = {};

    static StatusText failure(QString text) { return {std::move(text), Tone::red}; }

    bool operator==(const StatusText&) const = default;
};

}  // namespace quenmar::ui
