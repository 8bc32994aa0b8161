#include "platform/linux/X11WindowHints.h"

#include "platform/linux/X11Display.h"

#include <X11/Xatom.h>

namespace quenmar::platform {

namespace {

// _NET_WM_DESKTOP's value for "on every desktop".
constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;
// The source of a request: a normal application.
constexpr long kNormalApplication = 1;

}  // namespace

void X11WindowHints::showOnAllDesktops(quintptr windowId) {
    x11::Connection* connection = x11::Connection::shared();
    if (!connection || windowId == 0) return;
    std::lock_guard lock(connection->mutex());
    Display* display = connection->display();
    const Window window = Window(windowId);
    const Atom desktop = connection->atom("_NET_WM_DESKTOP");

    const unsigned long value = kAllDesktops;
    XChangeProperty(display, window, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = desktop;
    request.xclient.format = 32;
    request.xclient.data.l[0] = long(kAllDesktops);
    request.xclient.data.l[1] = kNormalApplication;
    XSendEvent(display, connection->root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    // A window that is already gone is no error of ours.
    connection->syncAndCheckErrors();
}

}  // namespace quenmar::platform
