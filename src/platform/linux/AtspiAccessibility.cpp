#include "platform/linux/AtspiAccessibility.h"

#include "platform/linux/AtspiCall.h"
#include "platform/linux/AtspiElement.h"

#include <optional>

namespace quenmar::platform {

AtspiAccessibility::AtspiAccessibility(X11Workspace& workspace) : workspace_(workspace) {}

namespace {

// The accessibility switch of the session (org.a11y.Status on the session bus's org.a11y.Bus), read or
// set with one call on the shared session connection.
std::optional<bool> readAccessibilitySwitch(DBusConnection* bus) {
    DBusMessage* get = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                    "org.freedesktop.DBus.Properties", "Get");
    if (!get) return std::nullopt;
    const char* interface = "org.a11y.Status";
    const char* property = "IsEnabled";
    dbus_message_append_args(get, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                             DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, get, 1000, &error);
    dbus_message_unref(get);
    dbus_error_free(&error);
    if (!reply) return std::nullopt;
    std::optional<bool> result;
    DBusMessageIter it, variant;
    if (dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&it, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t value = FALSE;
            dbus_message_iter_get_basic(&variant, &value);
            result = value;
        }
    }
    dbus_message_unref(reply);
    return result;
}

void switchAccessibilityOn(DBusConnection* bus) {
    DBusMessage* set = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                    "org.freedesktop.DBus.Properties", "Set");
    if (!set) return;
    const char* interface = "org.a11y.Status";
    const char* property = "IsEnabled";
    DBusMessageIter it, variant;
    dbus_message_iter_init_append(set, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &interface);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &property);
    dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "b", &variant);
    dbus_bool_t on = TRUE;
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on);
    dbus_message_iter_close_container(&it, &variant);
    DBusError error;
    dbus_error_init(&error);
    if (DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, set, 1000, &error))
        dbus_message_unref(reply);
    dbus_message_unref(set);
    dbus_error_free(&error);
}

// libatspi looks for the accessibility bus on the X display first, over an X connection of its own, and
// only then asks the session bus. Hand it the address from the session bus connection held already; true
// when it was set here.
bool provideAccessibilityBusAddress(DBusConnection* bus) {
    if (atspi::client().tried || qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS")) return false;
    DBusMessage* call =
        dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    if (!call) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 1000, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (!reply) return false;
    const char* address = nullptr;
    bool provided = false;
    if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID) && address &&
        *address) {
        qputenv("AT_SPI_BUS_ADDRESS", QByteArray(address));
        provided = true;
    }
    dbus_message_unref(reply);
    return provided;
}

}  // namespace

bool AtspiAccessibility::isProcessTrusted(bool prompt) {
    bool trusted = false;
    atspi::runOnAccessibilityThread([&] { trusted = isProcessTrustedHere(prompt); });
    return trusted;
}

bool AtspiAccessibility::isProcessTrustedHere(bool prompt) {
    atspi::Client& c = atspi::client();
    if (!prompt && c.trustedUntil > atspi::now()) return true;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!bus) return false;
    // The shared connection would otherwise end the process when the session bus goes away.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    const bool enabled = readAccessibilitySwitch(bus).value_or(false);
    if (!enabled && prompt) switchAccessibilityOn(bus);
    const bool provided = enabled && provideAccessibilityBusAddress(bus);
    dbus_connection_unref(bus);
    const bool started = enabled && atspi::ensureClient();
    // The library connects once, as it starts. Left set, the address would reach every program started
    // from here on, and a Qt program started with it does not offer itself to accessibility.
    if (provided) qunsetenv("AT_SPI_BUS_ADDRESS");
    if (!started) return false;
    c.trustedUntil = atspi::now() + 5.0;
    return true;
}

void AtspiAccessibility::beginRead(double seconds) {
    atspi::beginReadDeadline(seconds);
}

void AtspiAccessibility::endRead() {
    atspi::endReadDeadline();
}

bool AtspiAccessibility::answersNothingForNow(std::int32_t pid) {
    bool paused = false;
    atspi::runOnAccessibilityThread([&] {
        // Known by its bus once a call learnt its process: before that, none of its calls was paused.
        const atspi::Client& c = atspi::client();
        for (auto it = c.pidByBus.constBegin(); it != c.pidByBus.constEnd() && !paused; ++it)
            paused = it.value() == pid && atspi::pausedBus(it.key());
    });
    return paused;
}

AXElementRef AtspiAccessibility::systemWideElement() {
    return std::make_shared<atspi::AtspiElement>(atspi::AtspiElement::Kind::systemWide, atspi::Obj(), 0,
                                                 workspace_);
}

AXElementRef AtspiAccessibility::applicationElement(std::int32_t pid) {
    return std::make_shared<atspi::AtspiElement>(atspi::AtspiElement::Kind::application, atspi::Obj(), pid,
                                                 workspace_);
}

}  // namespace quenmar::platform
