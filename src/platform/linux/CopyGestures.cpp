/*
 * Decides from key symbols, modifiers and window properties whether a press may copy and whether a
 * window is a menu. Both functions keep no state and ask the X server nothing; the caller passes
 * in what it found, including whether a menu is shown.
 */
#include "platform/linux/CopyGestures.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>

namespace quenmar::platform::x11 {

namespace {

bool carries(const std::vector<unsigned long>& symbols, std::initializer_list<unsigned long> any) {
    return std::any_of(symbols.cbegin(), symbols.cend(), [&](unsigned long symbol) {
        return std::find(any.begin(), any.end(), symbol) != any.end();
    });
}

// A key that chooses the item of a shown menu: Return, the space bar, or an item's underlined letter.
bool choosesMenuItem(const std::vector<unsigned long>& symbols) {
    if (carries(symbols, {XK_Return, XK_KP_Enter, XK_space, XK_KP_Space})) return true;
    // One matching symbol is enough, so a key whose first group is Cyrillic still counts when
    // another group carries a Latin letter.
    return std::any_of(symbols.cbegin(), symbols.cend(), [](unsigned long symbol) {
        return (symbol >= XK_a && symbol <= XK_z) || (symbol >= XK_A && symbol <= XK_Z) ||
               (symbol >= XK_0 && symbol <= XK_9);
    });
}

}  // namespace

bool keyMayCopy(const std::vector<unsigned long>& symbols, const HeldModifiers& held, bool menuShown) {
    if (carries(symbols, {XF86XK_Copy, XF86XK_Cut})) return true;
    // Shift is not looked at, so Ctrl+Shift+C passes. Ctrl+Alt+C fails here and in each test
    // below, since those refuse Control.
    if (held.control && !held.alt && carries(symbols, {XK_c, XK_C, XK_x, XK_X, XK_Insert, XK_KP_Insert}))
        return true;
    if (held.shift && !held.control && !held.alt && carries(symbols, {XK_Delete, XK_KP_Delete})) return true;
    if (held.alt && !held.control && carries(symbols, {XK_w, XK_W})) return true;
    // Shift may be held here, but Control or Alt makes the press a shortcut rather than a choice
    // in the menu.
    return menuShown && !held.control && !held.alt && choosesMenuItem(symbols);
}

bool isMenuWindow(bool overrideRedirect, bool viewable, const std::vector<unsigned long>& windowTypes,
                  const std::vector<unsigned long>& menuTypes) {
    if (!overrideRedirect || !viewable) return false;
    // One type in common is enough; a window that names no type is not a menu.
    return std::any_of(windowTypes.cbegin(), windowTypes.cend(), [&](unsigned long type) {
        return std::find(menuTypes.cbegin(), menuTypes.cend(), type) != menuTypes.cend();
    });
}

}  // namespace quenmar::platform::x11
