#pragma once

// What our windows ask of the desktop's window manager beyond what the toolkit offers.

#include <QtGlobal>

namespace quenmar::platform {

class WindowHints {
public:
    virtual ~WindowHints() = default;

    // The window shows on every virtual desktop, whichever the user switches to. `windowId` is the native
    // window's identifier (QWidget::winId()).
    virtual void showOnAllDesktops(quintptr windowId) = 0;
};

}  // namespace quenmar::platform
