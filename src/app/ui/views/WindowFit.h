#pragma once

// Windows kept within the free area of their screen (the screen less its panels): what lies outside it
// cannot be reached. The window manager's frame counts once the window has one; before its first showing
// it is not known, so a window is fitted both before and after it is shown.
//
//   ui::fitIntoScreen(*this, ui::Placement::centred);   // before showing
//   MenuWindowPresenter::present(this);
//   ui::fitIntoScreen(*this, ui::Placement::kept);      // with the frame now known
//
// A sheet is centred over the window it belongs to (Placement::overParent), and moved inside the area as
// little as it takes.

class QWidget;

namespace quenmar::ui {

enum class Placement { centred, kept, overParent };

// Makes the window no larger than its screen's free area and moves it inside that area: to its middle, over
// the middle of its parent's window (the area's middle without one), or as little as it takes. Nothing
// without a screen.
void fitIntoScreen(QWidget& window, Placement placement);

// Fits the window again (Placement::kept) whenever the window manager's frame around it changes, its first
// framing among them: a window sized to the free area before it had a frame would otherwise reach past the
// area by the frame's title bar. Once per window; it lives as long as the window.
void refitWhenFramed(QWidget& window);

}  // namespace quenmar::ui
