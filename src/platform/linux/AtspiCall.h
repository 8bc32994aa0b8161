#pragma once

// One call into another application over AT-SPI, and the client library's state that every call shares:
// whether the library could start, which applications ran a call out of time a moment ago (they are
// answered "cannot complete" at once for a while), and what has been learnt per application (its process
// id, the unit its toolkit counts text in). Results carry the result codes callers reason about.
//
// Internal to the AT-SPI backend: include only from platform/linux. Hold client().mutex around calls, and
// make them on the application's thread (runOnApplicationThread).

#include "platform/Accessibility.h"
#include "platform/linux/TextOffsets.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// Qt's keyword macro clashes with member names in GLib's headers.
#undef signals
#include <atspi/atspi.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quenmar::platform::atspi {

// The library is used on the application's thread only. Its connections to applications are served by
// GLib's default main context, which the application's event loop runs: a call made on another thread
// races that loop for its reply, loses it now and then, and waits out its whole time-out for an answer
// that came long before. The library's caches, which the loop updates from the applications' events, are
// not made for several threads either.
//
// Runs `work` on the application's thread (at once when called there, or without an application object),
// and waits for it from another thread; false when that thread did not take it up within a few seconds (it
// is busy, or waits for this one), and then for a while after without asking again.
bool runOnApplicationThread(const std::function<void()>& work);
// Runs `work` on the application's thread later, or at once when called there.
void postToApplicationThread(std::function<void()> work);

// Seconds on a steady clock.
double now();

struct Client {
    std::recursive_mutex mutex;
    bool tried = false;
    bool available = false;
    QHash<QByteArray, double> unresponsiveUntil;  // by bus name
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

// The deadline of the read under way (Accessibility::beginRead): calls past it fail at once, and none waits
// longer than what is left of it. Callable on any thread.
void beginReadDeadline(double seconds);
void endReadDeadline();
// Seconds left of the read under way; absent when no read is under way.
std::optional<double> readTimeLeft();

// The bus name of the application behind an object.
QByteArray busOf(AtspiAccessible* a);
// The application behind `a` ran a call out of time a moment ago: do not wait for it again yet.
bool paused(AtspiAccessible* a);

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
    QByteArray bus_;
    double start_;
    double timeout_;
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
