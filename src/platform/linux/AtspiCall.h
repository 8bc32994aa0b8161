#pragma once

// One call into another application over AT-SPI, and the client library's state that every call shares:
// whether the library could start, which applications ran a call out of time a moment ago (they are
// answered "cannot complete" at once for a while), and what has been learnt per application (its process
// id, the unit its toolkit counts text in). Results carry the result codes callers reason about.
//
// Internal to the AT-SPI backend: include only from platform/linux. Make calls on the accessibility thread
// (runOnAccessibilityThread).

#include "platform/Accessibility.h"
#include "platform/linux/TextOffsets.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// Qt's keyword macro clashes with member names in GLib's headers.
#undef signals
#include <atspi/atspi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quenmar::platform::atspi {

// The library is used on one thread of its own, the accessibility thread, which alone runs the GLib main
// context its connections are served by. A call waits for the program it asks, up to its time-out: made on
// the application's thread, it would hold every window of ours meanwhile. Made on a thread other than the
// one serving its connection, it races that thread for its reply, loses it now and then, and waits out its
// whole time-out for an answer that came long before; the library's caches, which the context updates from
// the programs' events, are not made for several threads either. The library serves the connections it
// opens to programs (their own buses, beside the accessibility bus) by GLib's default main context, which
// the application's event loop therefore leaves alone (keepApplicationLoopOffGlib, ApplicationThreadCalls.h):
// each is moved to the accessibility thread's own context before it is called over.
//
// Runs `work` on the accessibility thread (at once when called there) and waits for it; false when that
// thread did not take it up in time (the caller's read ran out of time meanwhile, or a few seconds passed),
// or takes no calls any more. The caller's read deadline (beginReadDeadline) holds for the calls of `work`.
bool runOnAccessibilityThread(const std::function<void()>& work);
// Runs `work` on the accessibility thread later, or at once when called there; dropped when that thread
// takes no calls any more.
void postToAccessibilityThread(std::function<void()> work);

// Seconds on a steady clock.
double now();

// Used on the accessibility thread only.
struct Client {
    bool tried = false;
    bool available = false;
    QHash<QByteArray, double> unresponsiveUntil;  // by bus name
    QHash<QByteArray, int> lateInARow;            // calls of a read answered late, by bus name
    QHash<QByteArray, double> lateUntil;          // asked nothing by a read until, by bus name
    QSet<DBusConnection*> servedConnections;      // programs' own, moved to the accessibility thread
    QHash<QByteArray, std::int32_t> pidByBus;
    QHash<QByteArray, TextUnit> unitByBus;
    double trustedUntil = -1;
};

Client& client();

// Starts the client library once; whether it is usable.
bool ensureClient();

// ---- object references -------------------------------------------------------------------------------

using Obj = std::shared_ptr<AtspiAccessible>;
Obj adopt(AtspiAccessible* p);

// Owns one reference to a GObject.
template <class T>
struct GObj {
    T* p = nullptr;
    explicit GObj(T* v) : p(v) {}
    ~GObj() {
        if (p) g_object_unref(p);
    }
    GObj(const GObj&) = delete;
    GObj& operator=(const GObj&) = delete;
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The deadline of the calling thread's read under way (Accessibility::beginRead): calls past it fail at once,
// and none waits longer than what is left of it. Each thread has its own, so that reads on several threads
// at once keep theirs; a call handed to the accessibility thread takes its caller's along.
void beginReadDeadline(double seconds);
void endReadDeadline();
// Seconds left of the read under way; absent when no read is under way.
std::optional<double> readTimeLeft();

// The bus name of the application behind an object.
QByteArray busOf(AtspiAccessible* a);
// The application behind `a` ran a call out of time a moment ago, or answered a read's calls late one
// after another (for a read's calls only): do not wait for it again yet.
bool paused(AtspiAccessible* a);
bool pausedBus(const QByteArray& bus);

// A failure that may mean the object's application has gone: the code for a dead element then.
AXError unlessGone(AtspiAccessible* a, AXError code);

// ---- calls ---------------------------------------------------------------------------------------------

// One call into an application: measures its time and turns a failure into a result code.
class Call {
public:
    explicit Call(AtspiAccessible* target);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The application ran a call out of time a moment ago, or the read's deadline has passed: the call is
    // not to be made.
    bool paused() const;
    GError** error() { return &error_; }
    bool failed() const { return error_ != nullptr; }
    // The library answers a call that ran out of time with an empty value and no error.
    bool timedOut() const;
    // The code for the failed call; one that ran out of time pauses the application.
    AXError code();

private:
    // A program that answers a read's calls late, one after another, is asked nothing more in that read.
    void noteHowLate();

    QByteArray bus_;
    double start_;
    double timeout_;
    std::uint64_t begun_;
    bool pastDeadline_ = false;
    GError* error_ = nullptr;
};

template <class T>
struct Got {
    T value{};
    AXError error = kAXErrorSuccess;
    bool ok() const { return error == kAXErrorSuccess; }
};

inline AXResult toResult(const Got<QString>& got) {
    if (!got.ok()) return {got.error, {}};
    return {kAXErrorSuccess, got.value};
}

// An interface of an object. Finding out which interfaces it has is a call into the application the first
// time: a timeout there reads as "cannot complete", not as "unsupported".
template <class T>
struct Iface {
    GObj<T> value;
    AXError error = kAXErrorSuccess;
    explicit operator bool() const { return bool(value); }
    T* get() const { return value.get(); }
};

template <class T, class Getter>
Iface<T> ifaceOf(AtspiAccessible* a, Getter getter) {
    Call call(a);
    if (call.paused()) return {GObj<T>(nullptr), kAXErrorCannotComplete};
    T* p = getter(a);
    if (!p && call.timedOut()) return {GObj<T>(nullptr), call.code()};
    return {GObj<T>(p), p ? kAXErrorSuccess : kAXErrorAttributeUnsupported};
}

inline Iface<AtspiText> textOf(AtspiAccessible* a) {
    return ifaceOf<AtspiText>(a, [](AtspiAccessible* o) { return atspi_accessible_get_text_iface(o); });
}
inline Iface<AtspiEditableText> editableTextOf(AtspiAccessible* a) {
    return ifaceOf<AtspiEditableText>(
        a, [](AtspiAccessible* o) { return atspi_accessible_get_editable_text_iface(o); });
}
inline Iface<AtspiAction> actionOf(AtspiAccessible* a) {
    return ifaceOf<AtspiAction>(a, [](AtspiAccessible* o) { return atspi_accessible_get_action_iface(o); });
}
inline Iface<AtspiComponent> componentOf(AtspiAccessible* a) {
    return ifaceOf<AtspiComponent>(
        a, [](AtspiAccessible* o) { return atspi_accessible_get_component_iface(o); });
}

}  // namespace quenmar::platform::atspi
