// The tray's colours read from the tray host of the headless session (trayer, which publishes none of its
// own): the test publishes colours on the tray manager's window, changes and withdraws them, as a tray host
// would.
#include "platform/linux/XlibTrayColors.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// Xlib's macros after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quenmar::platform {
namespace xlib_tray_colors_desktop_test {
namespace {

// The tray manager's window, seen from a connection of the test's own.
class TrayManager {
public:
    TrayManager() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display_));
        window_ = XGetSelectionOwner(display_, XInternAtom(display_, selection.constData(), False));
        colours_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_COLORS", False);
    }
    ~TrayManager() {
        if (!display_) return;
        withdraw();
        XCloseDisplay(display_);
    }
    bool present() const { return display_ && window_ != 0; }

    // Foreground, error, warning and success, 16 bits a channel.
    void publish(const QList<unsigned long>& values) {
        QList<long> items;
        for (unsigned long value : values) items << long(value);
        XChangeProperty(display_, window_, colours_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.constData()), int(items.size()));
        XSync(display_, False);
    }
    void withdraw() {
        XDeleteProperty(display_, window_, colours_);
        XSync(display_, False);
    }

private:
    Display* display_;
    Window window_ = 0;
    Atom colours_ = 0;
};

QList<unsigned long> coloursWithForeground(unsigned long red, unsigned long green, unsigned long blue) {
    return {red, green, blue, 0xFFFF, 0, 0, 0xFFFF, 0x8000, 0, 0, 0x8000, 0};
}

TEST(XlibTrayColors, FollowsTheColoursTheTrayPublishes) {
    TrayManager tray;
    ASSERT_TRUE(tray.present()) << "no tray host in this session";
    tray.withdraw();
    XlibTrayColors colours;
    EXPECT_EQ(colours.foreground(), std::nullopt);
    QSignalSpy changed(&colours, &TrayColors::changed);

    const struct {
        const char* what;
        QList<unsigned long> values;
        std::optional<QColor> foreground;
    } steps[] = {
        {"published", coloursWithForeground(0xFFFF, 0xFFFF, 0xFFFF), QColor(Qt::white)},
        {"changed", coloursWithForeground(0x2020, 0x4040, 0x8080), QColor(0x20, 0x40, 0x80)},
        {"too short to hold a foreground", {0xFFFF, 0xFFFF}, std::nullopt},
        {"published again", coloursWithForeground(0, 0, 0), QColor(Qt::black)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const qsizetype before = changed.size();
        tray.publish(step.values);
        ASSERT_TRUE(changed.size() > before || changed.wait(5000));
        EXPECT_EQ(colours.foreground(), step.foreground);
    }
    tray.withdraw();
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(colours.foreground(), std::nullopt);
}

// A tray that publishes no colours is seen: what its own panel shows beside an icon's place, most of it,
// whatever the desktop around the panel shows.
TEST(XlibTrayColors, ThePanelAroundAnIconIsSeenOnTheScreen) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XlibTrayColors colours;
    const QRect icon(300, 200, 22, 22);
    const struct {
        const char* tray;
        QRect panel;
        unsigned long panelPixel;
        unsigned long desktopPixel;
    } cases[] = {
        {"a light panel along an edge", icon.adjusted(-40, -6, 138, 6), 0xE8E8E8ul, 0x101010ul},
        {"a dark panel along an edge", icon.adjusted(-40, -6, 138, 6), 0x303038ul, 0xF0F0F0ul},
        // A tray just as large as its icons: a pixel of panel around each, the desktop right beyond.
        {"a light tray as large as its icon", icon.adjusted(-1, -1, 1, 1), 0xDCDAD5ul, 0x000000ul},
        {"a dark tray as large as its icon", icon.adjusted(-1, -1, 1, 1), 0x202020ul, 0xFFFFFFul},
    };
    const auto window = [display](Window parent, const QRect& place, unsigned long pixel) {
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        attributes.background_pixel = pixel;
        return XCreateWindow(display, parent, place.x(), place.y(), unsigned(place.width()),
                             unsigned(place.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel, &attributes);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tray);
        // The desktop, the tray's panel on it, and a differently coloured icon docked in the panel.
        const Window desktop =
            window(DefaultRootWindow(display), icon.adjusted(-100, -100, 100, 100), c.desktopPixel);
        const Window panel = window(DefaultRootWindow(display), c.panel, c.panelPixel);
        const Window drawn = window(panel, icon.translated(-c.panel.topLeft()), 0xFF0000ul);
        XMapRaised(display, desktop);
        XMapWindow(display, drawn);
        XMapRaised(display, panel);
        XSync(display, False);
        EXPECT_EQ(colours.backgroundAround(icon), QColor::fromRgb(QRgb(c.panelPixel)));
        XDestroyWindow(display, panel);
        XDestroyWindow(display, desktop);
        XSync(display, False);
    }
    XCloseDisplay(display);
    EXPECT_EQ(colours.backgroundAround(QRect()), std::nullopt) << "no place known yet";
}

TEST(XlibTrayColors, WithoutADisplayThereAreNoColours) {
    QProcessEnvironment environment;
    environment.insert("DISPLAY", ":999");
    EXPECT_EQ(XlibTrayColors(environment).foreground(), std::nullopt);
    EXPECT_EQ(XlibTrayColors(QProcessEnvironment()).foreground(), std::nullopt);
    EXPECT_EQ(XlibTrayColors(environment).backgroundAround(QRect(0, 0, 22, 22)), std::nullopt);
}

}  // namespace
}  // namespace xlib_tray_colors_desktop_test
}  // namespace quenmar::platform
