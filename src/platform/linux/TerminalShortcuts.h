#pragma once

// Terminal emulators do not copy and paste on Ctrl+C / Ctrl+V: there Ctrl+C interrupts the running
// program. Most of them copy and paste on Ctrl+Shift+C / Ctrl+Shift+V instead; a few (the xterm family)
// have no clipboard keys at all and send an interrupt whatever modifiers come with C. Telling them apart
// by their window class keeps a keyboard-route copy from killing the user's program.

#include <QStringList>

namespace quenmar::platform {

enum class ShortcutStyle {
    standard,            // Ctrl+C / Ctrl+V
    terminalShifted,     // Ctrl+Shift+C / Ctrl+Shift+V
    terminalInterrupts,  // no clipboard shortcut; a Ctrl key chord on C interrupts the running program
};

// From a window's WM_CLASS (instance, class); compared without regard to case.
ShortcutStyle shortcutStyleForWindowClass(const QStringList& wmClass);

}  // namespace quenmar::platform
