#pragma once

// One process-wide Xlib connection for the X11 backends (workspace, key posting, input counters). Xlib is
// only ever used under the connection's lock. Included by the backends' sources only.

#include <QByteArray>
#include <QList>
#include <QString>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace quenmar::platform::x11 {

class Connection {
public:
    // The connection, opened on first use; nullptr when no X display can be reached.
    static Connection* shared();

    Display* display() const { return display_; }
    Window root() const { return root_; }
    std::recursive_mutex& mutex() { return mutex_; }

    Atom atom(const char* name);

    // Properties of a window; nothing when the window or property is missing or of another format.
    std::optional<QList<unsigned long>> cardinals(Window w, Atom property);
    std::optional<QByteArray> bytes(Window w, Atom property);
    std::optional<QString> utf8String(Window w, const char* property);

    // Runs a round trip and tells whether the X server rejected any request since the last call.
    bool syncAndCheckErrors();

private:
    explicit Connection(Display* d);
    Display* display_;
    Window root_;
    std::recursive_mutex mutex_;
};

// Seconds of a monotonic clock, for bounded waits.
double monotonicSeconds();

// A watching thread's loop: waits on `display`'s connection until `stopping`, a write to the eventfd `wake`
// or the connection's end, and runs `ready` each time the connection has something to read.
void watchConnection(Display* display, int wake, const std::atomic<bool>& stopping,
                     const std::function<void()>& ready);

// Makes protocol errors on another connection of ours harmless instead of fatal (for example a window that
// vanished while we answered it). Xlib's error handler is one per process, shared with the connection above.
void tolerateErrors(Display* display);
void stopToleratingErrors(Display* display);
// Waits for the server to answer every request made so far on a tolerated connection and gives the code of
// its first error since the last call (BadAccess, ...), or 0.
int takeFirstError(Display* display);

}  // namespace quenmar::platform::x11
