#include "platform/linux/XlibTrayColors.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSocketNotifier>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace quenmar::platform {

namespace {

constexpr int kForegroundChannels = 3;
constexpr long kColourValues = 12;

}  // namespace

struct XlibTrayColors::State {
    Display* display = nullptr;
    Window root = 0;
    Atom selection = 0;
    Atom manager = 0;
    Atom colours = 0;
    // The tray's manager window being watched; 0 while there is no tray.
    Window owner = 0;
    std::unique_ptr<QSocketNotifier> notifier;
};

XlibTrayColors::XlibTrayColors(QProcessEnvironment environment, QObject* parent)
    : TrayColors(parent), state_(std::make_unique<State>()) {
    const QByteArray name = environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    if (name.isEmpty()) return;
    State& s = *state_;
    s.display = XOpenDisplay(name.constData());
    if (!s.display) return;
    // The manager's window may be gone by the time a request about it arrives.
    x11::tolerateErrors(s.display);
    s.root = DefaultRootWindow(s.display);
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(s.display));
    s.selection = XInternAtom(s.display, selection.constData(), False);
    s.manager = XInternAtom(s.display, "MANAGER", False);
    s.colours = XInternAtom(s.display, "_NET_SYSTEM_TRAY_COLORS", False);
    // A new tray's MANAGER message goes to the root window's structure listeners.
    XSelectInput(s.display, s.root, StructureNotifyMask);
    s.notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(s.display), QSocketNotifier::Read);
    connect(s.notifier.get(), &QSocketNotifier::activated, this, &XlibTrayColors::readEvents);
    followManager();
}

XlibTrayColors::~XlibTrayColors() {
    State& s = *state_;
    if (!s.display) return;
    s.notifier.reset();
    x11::stopToleratingErrors(s.display);
    XCloseDisplay(s.display);
}

std::optional<QColor> XlibTrayColors::foregroundOf(const QList<unsigned long>& values) {
    if (values.size() < kForegroundChannels) return std::nullopt;
    // 16 bits a channel; Xlib hands 32-bit items over in longs.
    const auto channel = [&](int i) { return quint16(values[i] & 0xFFFFul); };
    return QColor::fromRgba64(channel(0), channel(1), channel(2));
}

void XlibTrayColors::followManager() {
    State& s = *state_;
    x11::takeFirstError(s.display);
    const Window previous = s.owner;
    const Window owner = XGetSelectionOwner(s.display, s.selection);
    if (owner != s.owner && owner != 0) {
        // Its colour changes, and its end.
        XSelectInput(s.display, owner, PropertyChangeMask | StructureNotifyMask);
    }
    // A manager that vanished before it could be watched is no tray.
    s.owner = x11::takeFirstError(s.display) == 0 ? owner : 0;
    // Another tray has another panel: told even when neither publishes colours, so the panel is looked at.
    if (!readColours() && s.owner != previous) Q_EMIT changed();
    readEventsLater();
}

bool XlibTrayColors::readColours() {
    State& s = *state_;
    if (s.owner == 0) return take(std::nullopt);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QList<unsigned long> values;
    if (XGetWindowProperty(s.display, s.owner, s.colours, 0, kColourValues, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values = QList<unsigned long>(items, items + count);
        }
        XFree(data);
    }
    x11::takeFirstError(s.display);
    return take(foregroundOf(values));
}

void XlibTrayColors::readEventsLater() {
    // A round trip may have read events into Xlib's queue that the socket will not announce again.
    QMetaObject::invokeMethod(this, &XlibTrayColors::readEvents, Qt::QueuedConnection);
}

void XlibTrayColors::readEvents() {
    State& s = *state_;
    if (!s.display) return;
    bool managerChanged = false;
    bool coloursChanged = false;
    while (XPending(s.display)) {
        XEvent event;
        XNextEvent(s.display, &event);
        if (event.type == ClientMessage && event.xclient.window == s.root &&
            event.xclient.message_type == s.manager && Atom(event.xclient.data.l[1]) == s.selection) {
            managerChanged = true;
        } else if (event.type == DestroyNotify && s.owner != 0 && event.xdestroywindow.window == s.owner) {
            s.owner = 0;
            managerChanged = true;
        } else if (event.type == PropertyNotify && s.owner != 0 && event.xproperty.window == s.owner &&
                   event.xproperty.atom == s.colours) {
            coloursChanged = true;
        }
    }
    if (managerChanged) {
        followManager();
    } else if (coloursChanged) {
        readColours();
        readEventsLater();
    }
}

std::optional<QColor> XlibTrayColors::backgroundAround(const QRect& icon) const {
    const State& s = *state_;
    if (!s.display || !icon.isValid()) return std::nullopt;
    const QRect screen(0, 0, DisplayWidth(s.display, DefaultScreen(s.display)),
                       DisplayHeight(s.display, DefaultScreen(s.display)));
    // The tray's own background: what the window holding the icon (the tray's panel, of which a docked
    // icon is a descendant) shows beside it. A tray is often just as large as its icons, so what lies a
    // little off the icon may be the desktop under the panel, not the panel.
    QRect holder = screen;
    Window child = 0;
    int x = 0;
    int y = 0;
    if (XTranslateCoordinates(s.display, s.root, s.root, icon.center().x(), icon.center().y(), &x, &y,
                              &child) &&
        child != 0) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(s.display, child, &attributes))
            holder = QRect(attributes.x + attributes.border_width, attributes.y + attributes.border_width,
                           attributes.width, attributes.height);
    }
    x11::takeFirstError(s.display);
    // Near the icon only: a panel along a whole edge shows other icons and labels further away.
    const int reach = std::max(icon.width(), icon.height());
    const QRect area = holder.intersected(screen).intersected(icon.adjusted(-reach, -reach, reach, reach));
    if (area.isEmpty()) return std::nullopt;
    XImage* image = XGetImage(s.display, s.root, area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    x11::takeFirstError(s.display);
    if (!image) return std::nullopt;
    QHash<QRgb, int> seen;
    for (int row = 0; row < area.height(); ++row) {
        for (int column = 0; column < area.width(); ++column) {
            // The icon's own pixels are ours.
            if (icon.contains(area.x() + column, area.y() + row)) continue;
            // A true-colour screen's pixel is its 8-bit channels.
            ++seen[QRgb(XGetPixel(image, column, row) & 0xFFFFFFul) | 0xFF000000u];
        }
    }
    XDestroyImage(image);
    if (seen.isEmpty()) return std::nullopt;
    const auto most = std::max_element(seen.cbegin(), seen.cend());
    return QColor::fromRgb(most.key());
}

bool XlibTrayColors::take(std::optional<QColor> foreground) {
    if (foreground == foreground_) return false;
    foreground_ = foreground;
    Q_EMIT changed();
    return true;
}

}  // namespace quenmar::platform
