#pragma once

// Windows kept within the free area of their screen (the screen less its panels): what lies outside it
// cannot be reached. The window manager's frame counts once the window has one; before its first showing
// it is not known, so a window is fitted both before and after it is shown.
//
//   ui::keepWindowsWithinScreens();                     // once, as the program starts: every window
//   ui::fitIntoScreen(*this, ui::Placement::centred);   // a window's own first place, before showing
//
// A sheet is centred over the window it belongs to (Placement::overParent), and moved inside the area as
// little as it takes. What a window holds must be able to take the size it is given: text that wraps, a
// scroll area for what may be long.

class QWidget;

namespace quenmar::ui {

enum class Placement { centred, kept, overParent };

// Makes the window no larger than its screen's free area (a least size larger than that gives way, the frame
// included) and moves it inside that area: to its middle, over the middle of its parent's window (the
// area's middle without one), or as little as it takes. Nothing without a screen.
void fitIntoScreen(QWidget& window, Placement placement);

// Moves the window, within its screen's free area, off every shown window of the program that floats above
// the others (the rewrite panel), as little as it takes: an alert is then whole in sight whatever keeps
// its place on top. Where no place is clear of them all, the window stays where it is.
void keepClearOfFloatingWindows(QWidget& window);
// Whether a window of the program other than `window` that floats above the others is shown.
bool floatingWindowShown(const QWidget& window);

// Fits the window again (Placement::kept) whenever it is shown, grows, or the window manager's frame around
// it changes (its first framing among them: a window sized to the free area before it had a frame would
// otherwise reach past the area by the frame's title bar), and when its screen's free area changes. A move
// alone is left as it is: the person may put a window part off the screen. Once per window; it lives as
// long as the window.
void refitWhenFramed(QWidget& window);

// Every top-level window of the program, whichever part made it, is fitted as refitWhenFramed says from its
// first showing on; menus, tool tips and other pop-ups place themselves. Installed once for the process:
// later calls do nothing. Needs the QApplication.
void keepWindowsWithinScreens();

// Whether the window is one the fitting keeps within its screen: a top-level window, a dialog or a tool
// window, not a pop-up.
bool keptWithinScreen(const QWidget& widget);

}  // namespace quenmar::ui
