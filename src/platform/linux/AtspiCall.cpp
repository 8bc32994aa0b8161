#include "platform/linux/AtspiCall.h"

#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/AtspiErrorCodes.h"

#include <chrono>

namespace quenmar::platform::atspi {
namespace {

constexpr int kTimeoutMs = static_cast<int>(kCallTimeoutSeconds * 1000);
// After a call ran out of time, further calls to that application fail at once for this long.
constexpr double kUnresponsivePause = 1.0;

void silence(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

struct Unref {
    void operator()(gpointer p) const {
        if (!p) return;
        std::lock_guard lock(client().mutex);
        g_object_unref(p);
    }
};

// Whether the application behind an object is still connected to the accessibility bus. Asks the bus,
// never the application, so it cannot hang.
bool applicationAlive(AtspiAccessible* a) {
    const QByteArray bus = busOf(a);
    DBusConnection* connection = atspi_get_a11y_bus();
    if (bus.isEmpty() || !connection) return false;
    DBusError error;
    dbus_error_init(&error);
    const bool alive = dbus_bus_name_has_owner(connection, bus.constData(), &error);
    const bool failed = dbus_error_is_set(&error);
    dbus_error_free(&error);
    return alive || failed;
}

bool pausedBus(const QByteArray& bus) {
    return client().unresponsiveUntil.value(bus, -1) > now();
}

}  // namespace

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Client& client() {
    static Client c;
    return c;
}

bool ensureClient() {
    Client& c = client();
    if (!c.tried) {
        c.tried = true;
        // The library reports D-Bus trouble on standard error as well; callers get result codes instead.
        for (const char* domain : {"dbind", "Atspi", "atspi"}) {
            g_log_set_handler(
                domain, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_MESSAGE),
                silence, nullptr);
        }
        const int status = atspi_init();
        c.available = status == 0 || status == 1;
        if (c.available) atspi_set_timeout(kTimeoutMs, kTimeoutMs);
    }
    return c.available;
}

Obj adopt(AtspiAccessible* p) {
    return p ? Obj(p, Unref()) : Obj();
}

QByteArray busOf(AtspiAccessible* a) {
    AtspiObject* o = ATSPI_OBJECT(a);
    return o && o->app && o->app->bus_name ? QByteArray(o->app->bus_name) : QByteArray();
}

bool paused(AtspiAccessible* a) {
    return a && pausedBus(busOf(a));
}

AXError unlessGone(AtspiAccessible* a, AXError code) {
    if (!a) return code;
    if (code != kAXErrorAttributeUnsupported && code != kAXErrorActionUnsupported &&
        code != kAXErrorFailure) {
        return code;
    }
    return applicationAlive(a) ? code : kAXErrorInvalidUIElement;
}

Call::Call(AtspiAccessible* target) : bus_(busOf(target)), start_(now()) {}

Call::~Call() {
    g_clear_error(&error_);
}

bool Call::paused() const {
    return pausedBus(bus_);
}

bool Call::timedOut() const {
    return now() - start_ >= kCallTimeoutSeconds * 0.9;
}

AXError Call::code() {
    const QString message = error_ ? QString::fromUtf8(error_->message) : QString();
    const AXError e = axErrorForFailedCall(message, now() - start_, kCallTimeoutSeconds);
    if (e == kAXErrorCannotComplete) client().unresponsiveUntil.insert(bus_, now() + kUnresponsivePause);
    return e;
}

}  // namespace quenmar::platform::atspi
