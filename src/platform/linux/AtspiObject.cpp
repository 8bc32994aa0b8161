#include "platform/linux/AtspiObject.h"

#include <algorithm>

namespace quenmar::platform::atspi {

States statesOf(AtspiAccessible* a) {
    Call call(a);
    if (call.paused()) return {kAXErrorCannotComplete, {}};
    AtspiStateSet* set = atspi_accessible_get_state_set(a);
    States s;
    s.set = std::shared_ptr<AtspiStateSet>(set, [](AtspiStateSet* p) {
        if (p) g_object_unref(p);
    });
    // A call that ran out of time (or failed) gets the same answer as a dead object from the library: no
    // set, or a set holding only "defunct". Only a quick answer says the object has gone; a late one is a
    // busy application, which callers wait for and ask again.
    if (!set || atspi_state_set_contains(set, ATSPI_STATE_DEFUNCT)) {
        s.error = call.timedOut() ? call.code() : kAXErrorInvalidUIElement;
        return s;
    }
    // An empty set is what a failed call leaves; a live object always has some state.
    GArray* states = atspi_state_set_get_states(set);
    const bool empty = !states || states->len == 0;
    if (states) g_array_free(states, TRUE);
    if (empty) {
        s.stateless = !call.failed() && !call.timedOut();
        s.error = call.code();
    }
    return s;
}

Got<QList<Obj>> childrenOf(AtspiAccessible* a) {
    Got<QList<Obj>> r;
    Call call(a);
    if (call.paused()) return {{}, kAXErrorCannotComplete};
    const int n = atspi_accessible_get_child_count(a, call.error());
    if (n < 0) {
        r.error = call.code();
        return r;
    }
    const double deadline = now() + kChildrenSeconds;
    for (int i = 0; i < std::min(n, kChildrenLimit); ++i) {
        Call child(a);
        // The read's time is up, or the program answered so late that it is asked nothing more for now.
        if (child.paused()) {
            r.error = kAXErrorCannotComplete;
            break;
        }
        if (Obj c = adopt(atspi_accessible_get_child_at_index(a, i, child.error()))) {
            r.value << c;
        } else if (child.timedOut()) {
            // The rest would each wait as long: the program is busy.
            r.error = child.code();
            break;
        }
        if (now() > deadline) {
            r.error = kAXErrorCannotComplete;
            break;
        }
    }
    return r;
}

Got<QList<Obj>> listedChildrenOf(AtspiAccessible* a) {
    const States s = statesOf(a);
    if (s.error != kAXErrorSuccess && !s.stateless) return {{}, s.error};
    if (managesDescendants(s)) return {};
    return childrenOf(a);
}

Got<AtspiRole> roleOf(AtspiAccessible* a) {
    Call call(a);
    if (call.paused()) return {ATSPI_ROLE_INVALID, kAXErrorCannotComplete};
    const AtspiRole role = atspi_accessible_get_role(a, call.error());
    if (call.failed() || role == ATSPI_ROLE_INVALID) return {role, call.code()};
    return {role, kAXErrorSuccess};
}

QString roleName(AtspiRole role) {
    gchar* name = atspi_role_get_name(role);
    QString s = QString::fromUtf8(name);
    g_free(name);
    return s;
}

Got<QString> nameOf(AtspiAccessible* a) {
    Call call(a);
    if (call.paused()) return {{}, kAXErrorCannotComplete};
    gchar* name = atspi_accessible_get_name(a, call.error());
    Got<QString> r{QString::fromUtf8(name ? name : ""), kAXErrorSuccess};
    if (call.failed() || ((!name || !*name) && call.timedOut())) r.error = call.code();
    g_free(name);
    return r;
}

bool isWindowRole(AtspiRole role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG ||
           role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_FILE_CHOOSER;
}

TextUnit unitOf(AtspiAccessible* a) {
    Client& c = client();
    const QByteArray bus = busOf(a);
    auto it = c.unitByBus.constFind(bus);
    if (it != c.unitByBus.constEnd()) return *it;
    Call call(a);
    if (call.paused()) return TextUnit::codePoint;
    // The toolkit answers on its application object (Qt only there).
    Obj app = adopt(atspi_accessible_get_application(a, call.error()));
    gchar* toolkit = app ? atspi_accessible_get_toolkit_name(app.get(), call.error()) : nullptr;
    const TextUnit unit = textUnitForToolkit(QString::fromUtf8(toolkit ? toolkit : ""));
    if (toolkit) c.unitByBus.insert(bus, unit);
    g_free(toolkit);
    return unit;
}

Got<std::int32_t> pidOf(AtspiAccessible* a) {
    Client& c = client();
    const QByteArray bus = busOf(a);
    if (auto it = c.pidByBus.constFind(bus); it != c.pidByBus.constEnd()) return {*it, kAXErrorSuccess};
    Call call(a);
    if (call.paused()) return {0, kAXErrorCannotComplete};
    const guint pid = atspi_accessible_get_process_id(a, call.error());
    if (call.failed() || pid == 0) return {0, call.failed() ? call.code() : kAXErrorInvalidUIElement};
    c.pidByBus.insert(bus, static_cast<std::int32_t>(pid));
    return {static_cast<std::int32_t>(pid), kAXErrorSuccess};
}

Obj applicationForPid(std::int32_t pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return {};
    GObj<AtspiAccessible> hold(desktop);
    auto apps = childrenOf(desktop);
    for (const Obj& app : apps.value) {
        if (pidOf(app.get()).value == pid) return app;
    }
    return {};
}

bool hasText(AtspiAccessible* a) {
    return bool(textOf(a));
}

}  // namespace quenmar::platform::atspi
