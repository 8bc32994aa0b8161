#pragma once

// Which presses of the person's copy. A program puts something on the clipboard at the person's word only
// when they copy: its copy or cut keys (Ctrl+Shift+C in terminals, Alt+W in Emacs, a keyboard's own Copy
// key), or the Copy item of a menu or context menu, chosen by key or by mouse. Every other press (a modifier,
// Escape, typing, an arrow, Return outside a menu, a shortcut of ours, a click that places the cursor or
// lands on the desktop) copies nothing, so a change of the clipboard after it is never the person's copy. A
// gesture that cannot be told apart from one that copies nothing (a toolbar's Copy button) counts as copying
// nothing: a selection can be copied again, the person's earlier clipboard could not be had again.
//
// Plain C++ over X11's key symbols: the clipboard keeper uses it too.

#include <vector>

namespace quenmar::platform::x11 {

// The modifiers held with a key press.
struct HeldModifiers {
    bool control = false;
    bool shift = false;
    bool alt = false;
};

// Whether a key press may copy: `symbols` are every symbol the key carries (each group and level of the
// layout: Ctrl+C is the same key in a Cyrillic layout), `held` the modifiers held with it, and `menuShown`
// whether the program it reached shows a menu (whose item a key chooses).
bool keyMayCopy(const std::vector<unsigned long>& symbols, const HeldModifiers& held, bool menuShown);

// Whether a top-level window of these kinds is a menu: `windowTypes` are its _NET_WM_WINDOW_TYPE names'
// atoms, `menuTypes` the atoms of the menu types. A menu is shown on a window of its own that the window
// manager does not frame (override-redirect); a tool tip or a combo box's list is not one.
bool isMenuWindow(bool overrideRedirect, bool viewable, const std::vector<unsigned long>& windowTypes,
                  const std::vector<unsigned long>& menuTypes);

}  // namespace quenmar::platform::x11
