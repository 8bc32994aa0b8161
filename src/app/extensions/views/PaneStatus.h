#pragma once

// A pane's status line, whose text the person may select with the mouse. Selectable text takes the keyboard
// on a click; a line that says nothing would take it as a notification with no name and nothing to say, so it
// takes the keyboard only while it says something.
//
//   status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
//   showPaneStatus(*status_, {});         // as made: empty, never focused
//   showPaneStatus(*status_, state.status);

#include "app/ui/StatusText.h"
#include "app/ui/views/TonedLabel.h"

namespace quenmar {

inline void showPaneStatus(ui::StatusLine& line, const ui::StatusText& status) {
    line.setStatus(status);
    line.setFocusPolicy(status.text.isEmpty() ? Qt::NoFocus : Qt::ClickFocus);
}

}  // namespace quenmar
