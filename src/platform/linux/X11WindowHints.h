#pragma once

// Window-manager hints over X11 (EWMH). Without an X display the hints are not given.

#include "platform/WindowHints.h"

namespace quenmar::platform {

class X11WindowHints final : public WindowHints {
public:
    // Sets _NET_WM_DESKTOP to "all desktops" (0xFFFFFFFF): the property, which a window manager reads when
    // the window is mapped, and the request, which it acts on for a window already shown.
    void showOnAllDesktops(quintptr windowId) override;
};

}  // namespace quenmar::platform
