#pragma once

// The font resolution of the test's screens, as a desktop asking for larger text sets it (Xft.dpi,
// QT_FONT_DPI): the program's fonts, the sizes grown by ui::fontScale and the style's own metrics all follow
// it. Changed at run time through the offscreen platform, which the widget tests run on; a test on another
// platform fails where it asks for a change.

namespace quenmar::test {

// The primary screen's logical dots per inch (96 at the default font).
int screenFontResolution();
// Every screen at `dpi`; windows made afterwards are laid out and drawn at it.
void setScreenFontResolution(int dpi);

}  // namespace quenmar::test
