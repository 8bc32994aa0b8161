#pragma once

// What a model decides of one control and a view applies: whether it is shown, whether it can be used,
// and its tool tip. Models keep one per control and push it whole; views compare and apply.

#include <QString>

namespace quenmar::ui {

struct ControlLook {
    bool shown = true;
    bool enabled = true;
    // Empty: the control's own tool tip, or none.
    QString toolTip = {};

    bool operator==(const ControlLook&) const = default;
};

}  // namespace quenmar::ui
