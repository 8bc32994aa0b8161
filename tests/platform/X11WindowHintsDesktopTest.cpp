#include "platform/linux/X11WindowHints.h"

#include <gtest/gtest.h>

// After every Qt and test header: Xlib's macros (Bool, None, Status) would clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quenmar::platform {
namespace {

// A window of a connection of the test's own, as another program's would be.
class OwnWindow {
public:
    OwnWindow() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 40, 30, 0, 0, 0);
        XSync(display_, False);
    }
    ~OwnWindow() {
        if (!display_) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    Display* display() const { return display_; }
    Window window() const { return window_; }

    std::optional<unsigned long> desktop() const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const Atom property = XInternAtom(display_, "_NET_WM_DESKTOP", False);
        if (XGetWindowProperty(display_, window_, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) != Success ||
            !data) {
            return std::nullopt;
        }
        std::optional<unsigned long> value;
        // Xlib hands 32-bit items over in longs, sign-extended: the property holds the low 32 bits.
        if (type == XA_CARDINAL && format == 32 && count == 1)
            value = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;
        XFree(data);
        return value;
    }

private:
    Display* display_;
    Window window_ = 0;
};

TEST(X11WindowHints, ShowOnAllDesktopsMarksTheWindow) {
    OwnWindow own;
    ASSERT_NE(own.display(), nullptr) << "no X display";
    EXPECT_EQ(own.desktop(), std::nullopt);
    X11WindowHints().showOnAllDesktops(own.window());
    EXPECT_EQ(own.desktop(), 0xFFFFFFFFul);
}

TEST(X11WindowHints, AWindowThatIsGoneIsNoError) {
    Window gone = 0;
    {
        OwnWindow own;
        ASSERT_NE(own.display(), nullptr);
        gone = own.window();
    }
    X11WindowHints().showOnAllDesktops(gone);
    X11WindowHints().showOnAllDesktops(0);
}

}  // namespace
}  // namespace quenmar::platform
