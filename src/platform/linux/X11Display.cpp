/*
 * Keeps one X connection for the process to share, reads window properties over it, and installs a
 * process-wide handler that stops protocol errors on known connections from ending the process.
 * Connection's methods take its mutex around their Xlib calls. Other connections are registered
 * through tolerateErrors, in one of eight slots. Errors arrive after the request that caused them,
 * so syncAndCheckErrors and takeFirstError sync before they read what the handler recorded.
 */
#include "platform/linux/X11Display.h"

#include <X11/Xatom.h>

#include <QHash>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <mutex>

namespace quenmar::platform::x11 {
namespace {

std::atomic<Display*> ourDisplay{nullptr};
std::atomic<int> errorsSeen{0};
XErrorHandler previousHandler = nullptr;
std::atomic<Display*> toleratedDisplays[8] = {};
// The code of the first error on each tolerated connection since it was last taken; 0 for none.
std::atomic<int> firstErrors[8] = {};

// Xlib's default handler ends the process on any protocol error (for example a window that vanished while
// we looked at it). Errors on our connections are counted or ignored instead; others go to whoever
// installed a handler before us.
int onXError(Display* d, XErrorEvent* e) {
    if (d == ourDisplay.load()) {
        errorsSeen.fetch_add(1);
        return 0;
    }
    for (std::size_t i = 0; i < std::size(toleratedDisplays); ++i) {
        if (toleratedDisplays[i].load() != d) continue;
        int none = 0;
        // Stores the code only while the slot still holds 0, so a later error cannot hide the
        // first: 3 followed by 9 leaves 3.
        firstErrors[i].compare_exchange_strong(none, e->error_code);
        return 0;
    }
    return previousHandler ? previousHandler(d, e) : 0;
}

void installErrorHandler() {
    static std::once_flag installed;
    // Installing twice would return onXError itself as the previous handler, and passing on a
    // foreign error would then recurse without end.
    std::call_once(installed, [] { previousHandler = XSetErrorHandler(onXError); });
}

}  // namespace

Connection* Connection::shared() {
    // The outcome of the first call is kept, including a failure: if the display could not be
    // opened, later calls return null without trying again.
    static Connection* connection = []() -> Connection* {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return nullptr;
        return new Connection(d);
    }();
    return connection;
}

Connection::Connection(Display* d) : display_(d), root_(DefaultRootWindow(d)) {
    ourDisplay = d;
    installErrorHandler();
}

Atom Connection::atom(const char* name) {
    // Shared by all calls and guarded by the lock below; a hit saves a round trip to the server.
    static QHash<QByteArray, Atom> cache;
    std::lock_guard lock(mutex_);
    const QByteArray key(name);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    const Atom a = XInternAtom(display_, name, False);
    cache.insert(key, a);
    return a;
}

std::optional<QList<unsigned long>> Connection::cardinals(Window w, Atom property) {
    std::lock_guard lock(mutex_);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so at most 1024 values are read and a longer property is cut
    // there. A property that does not exist still returns Success, but with format 0, and so ends
    // as nullopt.
    if (XGetWindowProperty(display_, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success) {
        return std::nullopt;
    }
    std::optional<QList<unsigned long>> result;
    if (data && format == 32) {
        // Xlib hands format 32 data over as an array of longs, even where a long has 64 bits, so
        // reading it as 32-bit integers would give wrong values.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        result = QList<unsigned long>(values, values + count);
    }
    if (data) XFree(data);
    return result;
}

std::optional<QByteArray> Connection::bytes(Window w, Atom property) {
    std::lock_guard lock(mutex_);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Here 65536 units of 32 bits allow up to 262144 bytes.
    if (XGetWindowProperty(display_, w, property, 0, 65536, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success) {
        return std::nullopt;
    }
    std::optional<QByteArray> result;
    if (data && format == 8)
        result = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    if (data) XFree(data);
    return result;
}

std::optional<QString> Connection::utf8String(Window w, const char* property) {
    // No lock is taken here, because atom and bytes each take and release it themselves.
    auto b = bytes(w, atom(property));
    if (!b) return std::nullopt;
    return QString::fromUtf8(*b);
}

bool Connection::syncAndCheckErrors() {
    std::lock_guard lock(mutex_);
    XSync(display_, False);
    // Reading also resets the count, so the answer covers all errors on the shared connection
    // since the last check, whichever call caused them.
    return errorsSeen.exchange(0) == 0;
}

void tolerateErrors(Display* display) {
    installErrorHandler();
    for (std::size_t i = 0; i < std::size(toleratedDisplays); ++i) {
        Display* empty = nullptr;
        if (toleratedDisplays[i].compare_exchange_strong(empty, display)) {
            // stopToleratingErrors clears only the pointer, so a code from the slot's former
            // connection may still be here.
            firstErrors[i] = 0;
            return;
        }
    }
}

void stopToleratingErrors(Display* display) {
    for (auto& slot : toleratedDisplays) {
        // A failed exchange overwrites `expected` with the slot's content, so each slot needs a
        // fresh copy.
        Display* expected = display;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

int takeFirstError(Display* display) {
    XSync(display, False);
    for (std::size_t i = 0; i < std::size(toleratedDisplays); ++i) {
        if (toleratedDisplays[i].load() == display) return firstErrors[i].exchange(0);
    }
    return 0;
}

double monotonicSeconds() {
    using namespace std::chrono;
    // A steady clock does not jump when the system time is changed; only differences between
    // readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Blocks the calling thread and runs `ready` on it whenever the connection has input. The wait has
// no timeout, so setting `stopping` alone does not end it; `wake` must become readable too.
// `ready` has to read the pending input, or poll returns again at once and the loop spins.
void watchConnection(Display* display, int wake, const std::atomic<bool>& stopping,
                     const std::function<void()>& ready) {
    const int connection = ConnectionNumber(display);
    while (!stopping.load()) {
        pollfd p[2] = {{connection, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before `ready`, so a wake-up ends the loop even when X input arrived at the same
        // moment.
        if (p[1].revents || (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return;
        ready();
    }
}

}  // namespace quenmar::platform::x11
