// Forgets, on purpose, what the desktop libraries hand their callers to free: an X property reply (XFree) and
// an accessible's name read over AT-SPI (g_free), as a fault of ours would. Everything else it opens it
// closes. LeakReportsDesktopTest runs it with the project's leak suppressions: the leak checker must report
// both, and nothing else.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atspi/atspi.h>

#include <cstdio>

namespace {

// Noinline, so that no pointer to what they forget stays in a frame of main's that the checker scans.
[[gnu::noinline]] bool forgetPropertyReply(Display* display) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "QUENMAR_FORGOTTEN_REPLY", False);
    const unsigned char value[] = "forgotten";
    XChangeProperty(display, window, property, XA_STRING, 8, PropModeReplace, value, sizeof value);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, property, 0, 64, False, AnyPropertyType, &type,
                                         &format, &count, &after, &data) == Success &&
                      data;
    XDestroyWindow(display, window);
    return read;
}

[[gnu::noinline]] bool forgetAccessibleName() {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return false;
    GError* error = nullptr;
    const bool read = atspi_accessible_get_name(desktop, &error) != nullptr;
    if (error) g_error_free(error);
    g_object_unref(desktop);
    return read;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "forgotten-replies: no X display\n");
        return 2;
    }
    const bool reply = forgetPropertyReply(display);
    XCloseDisplay(display);
    if (atspi_init() != 0) {
        std::fprintf(stderr, "forgotten-replies: no accessibility bus\n");
        return 2;
    }
    const bool name = forgetAccessibleName();
    atspi_exit();
    if (!reply || !name) {
        std::fprintf(stderr, "forgotten-replies: nothing to forget (reply %d, name %d)\n", reply, name);
        return 2;
    }
    return 0;
}
