#pragma once

// Pops a menu up beside the control that opened it: below it when it fits there, else above it (the rule
// is `AssistMenuPlacement::topLeft` of the core).

class QMenu;
class QWidget;

namespace quenmar::AssistMenuPlacement {

// Within the available area of the control's screen; just below the control when no screen is known. Opened
// from a control that has the keyboard focus, the menu's first entry is highlighted.
void popUp(QMenu& menu, QWidget& from);

}  // namespace quenmar::AssistMenuPlacement
