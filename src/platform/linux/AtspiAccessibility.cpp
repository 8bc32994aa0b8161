#include "platform/linux/AtspiAccessibility.h"

#include "platform/linux/AccessibleRoles.h"
#include "platform/linux/AtspiErrorCodes.h"
#include "platform/linux/MenuKeyBinding.h"
#include "platform/linux/TextOffsets.h"
#include "platform/linux/X11Workspace.h"

#include <QHash>

// Qt's keyword macro clashes with member names in GLib's headers.
#undef signals
#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <queue>

namespace quenmar::platform {
namespace {

constexpr int kTimeoutMs = static_cast<int>(kCallTimeoutSeconds * 1000);
// After a call ran out of time, further calls to that application fail at once for this long.
constexpr double kUnresponsivePause = 1.0;
constexpr int kFocusSearchLimit = 1000;
constexpr int kMenuBarSearchLimit = 300;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- the client library's global state ----------------------------------------------------------------

struct Client {
    std::recursive_mutex mutex;
    bool tried = false;
    bool available = false;
    QHash<QByteArray, double> unresponsiveUntil;  // by bus name
    QHash<QByteArray, std::int32_t> pidByBus;
    QHash<QByteArray, TextUnit> unitByBus;
    double trustedUntil = -1;
};

Client& client() {
    static Client c;
    return c;
}

void silence(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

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

// ---- object references --------------------------------------------------------------------------------

struct Unref {
    void operator()(gpointer p) const {
        if (!p) return;
        std::lock_guard lock(client().mutex);
        g_object_unref(p);
    }
};
using Obj = std::shared_ptr<AtspiAccessible>;
Obj adopt(AtspiAccessible* p) {
    return p ? Obj(p, Unref()) : Obj();
}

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

QByteArray busOf(AtspiAccessible* a) {
    AtspiObject* o = ATSPI_OBJECT(a);
    return o && o->app && o->app->bus_name ? QByteArray(o->app->bus_name) : QByteArray();
}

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

// A failure that may mean the object's application has gone: the code for a dead element then.
AXError unlessGone(AtspiAccessible* a, AXError code) {
    if (!a) return code;
    if (code != kAXErrorAttributeUnsupported && code != kAXErrorActionUnsupported &&
        code != kAXErrorFailure) {
        return code;
    }
    return applicationAlive(a) ? code : kAXErrorInvalidUIElement;
}

// One call into an application: measures its time and turns a failure into a result code.
class Call {
public:
    explicit Call(AtspiAccessible* target) : bus_(busOf(target)), start_(now()) {}
    ~Call() { g_clear_error(&error_); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The application ran a call out of time a moment ago: do not wait for it again yet.
    bool paused() const { return client().unresponsiveUntil.value(bus_, -1) > now(); }
    GError** error() { return &error_; }
    bool failed() const { return error_ != nullptr; }
    // The library answers a call that ran out of time with an empty value and no error.
    bool timedOut() const { return now() - start_ >= kCallTimeoutSeconds * 0.9; }

    AXError code() {
        const QString message = error_ ? QString::fromUtf8(error_->message) : QString();
        const AXError e = axErrorForFailedCall(message, now() - start_, kCallTimeoutSeconds);
        if (e == kAXErrorCannotComplete) client().unresponsiveUntil.insert(bus_, now() + kUnresponsivePause);
        return e;
    }

private:
    QByteArray bus_;
    double start_;
    GError* error_ = nullptr;
};

template <class T>
struct Got {
    T value{};
    AXError error = kAXErrorSuccess;
    bool ok() const { return error == kAXErrorSuccess; }
};

struct States {
    AXError error = kAXErrorSuccess;
    std::shared_ptr<AtspiStateSet> set;
    bool has(AtspiStateType s) const { return set && atspi_state_set_contains(set.get(), s); }
};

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

#define QUENMAR_IFACE(T, getter, a) ifaceOf<T>(a, [](AtspiAccessible* o) { return getter(o); })

States statesOf(AtspiAccessible* a) {
    Call call(a);
    if (call.paused()) return {kAXErrorCannotComplete, {}};
    AtspiStateSet* set = atspi_accessible_get_state_set(a);
    States s;
    s.set = std::shared_ptr<AtspiStateSet>(set, [](AtspiStateSet* p) {
        if (p) g_object_unref(p);
    });
    if (!set || atspi_state_set_contains(set, ATSPI_STATE_DEFUNCT)) {
        s.error = kAXErrorInvalidUIElement;
        return s;
    }
    // An empty set is what a failed call leaves; a live object always has some state.
    GArray* states = atspi_state_set_get_states(set);
    const bool empty = !states || states->len == 0;
    if (states) g_array_free(states, TRUE);
    if (empty) s.error = call.code();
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
    for (int i = 0; i < n; ++i) {
        Call child(a);
        if (Obj c = adopt(atspi_accessible_get_child_at_index(a, i, child.error()))) r.value << c;
    }
    return r;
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

// ---- text ------------------------------------------------------------------------------------------------

struct Selection {
    int start = 0;
    int end = 0;
    TextUnit unit = TextUnit::codePoint;
};

Got<QString> textBetween(AtspiText* text, AtspiAccessible* a, int start, int end) {
    Call call(a);
    if (call.paused()) return {{}, kAXErrorCannotComplete};
    gchar* s = atspi_text_get_text(text, start, end, call.error());
    Got<QString> r{QString::fromUtf8(s ? s : ""), kAXErrorSuccess};
    if (call.failed() || !s || (!*s && call.timedOut())) r.error = call.code();
    g_free(s);
    return r;
}

// The length of the element's text in the toolkit's unit.
Got<int> characterCount(AtspiText* text, AtspiAccessible* a) {
    Call call(a);
    if (call.paused()) return {0, kAXErrorCannotComplete};
    const int n = atspi_text_get_character_count(text, call.error());
    if (call.failed() || n < 0) return {0, call.code()};
    return {n, kAXErrorSuccess};
}

Got<Selection> selectionOf(AtspiText* text, AtspiAccessible* a) {
    Got<Selection> r;
    r.value.unit = unitOf(a);
    Call call(a);
    if (call.paused()) return {{}, kAXErrorCannotComplete};
    const int n = atspi_text_get_n_selections(text, call.error());
    if (n < 0 || call.failed()) {
        r.error = call.code();
        return r;
    }
    if (n == 0) {
        Call caret(a);
        const int offset = atspi_text_get_caret_offset(text, caret.error());
        if (caret.failed()) {
            r.error = caret.code();
            return r;
        }
        r.value.start = r.value.end = offset < 0 ? 0 : offset;
        return r;
    }
    Call range(a);
    AtspiRange* sel = atspi_text_get_selection(text, 0, range.error());
    if (!sel || range.failed()) {
        if (sel) g_free(sel);
        r.error = range.code();
        return r;
    }
    r.value.start = std::min(sel->start_offset, sel->end_offset);
    r.value.end = std::max(sel->start_offset, sel->end_offset);
    g_free(sel);
    return r;
}

Got<AXTextRange> utf16Range(AtspiText* text, AtspiAccessible* a, const Selection& sel) {
    if (sel.unit == TextUnit::utf16) return {{sel.start, sel.end - sel.start}, kAXErrorSuccess};
    auto prefix = textBetween(text, a, 0, sel.end);
    if (!prefix.ok()) return {{}, prefix.error};
    const std::int64_t location = utf16OffsetFromCodePoints(prefix.value, sel.start);
    const std::int64_t end = utf16OffsetFromCodePoints(prefix.value, sel.end);
    return {{location, end - location}, kAXErrorSuccess};
}

// ---- actions ----------------------------------------------------------------------------------------------

int pressActionIndex(AtspiAction* action, AtspiAccessible* a, int count) {
    for (int i = 0; i < count; ++i) {
        Call call(a);
        gchar* name = atspi_action_get_action_name(action, i, call.error());
        const QString n = QString::fromUtf8(name ? name : "").toLower();
        g_free(name);
        if (n == QLatin1String("click") || n == QLatin1String("press") || n == QLatin1String("activate") ||
            n == QLatin1String("jump")) {
            return i;
        }
    }
    return 0;
}

}  // namespace

// ---- elements ---------------------------------------------------------------------------------------------

namespace {

enum class Kind { systemWide, application, object, submenu };

class AtspiElement final : public AXElement, public std::enable_shared_from_this<AtspiElement> {
public:
    AtspiElement(Kind kind, Obj obj, std::int32_t pid, X11Workspace& workspace)
        : kind_(kind), obj_(std::move(obj)), pid_(pid), workspace_(workspace) {}

    AXResult copyAttributeValue(const QString& attribute) override {
        std::lock_guard lock(client().mutex);
        if (!ensureClient()) return {kAXErrorAPIDisabled, {}};
        if (paused()) return {kAXErrorCannotComplete, {}};
        AXResult result{kAXErrorFailure, {}};
        switch (kind_) {
            case Kind::systemWide:
                result = systemWideAttribute(attribute);
                break;
            case Kind::application:
                result = applicationAttribute(attribute);
                break;
            case Kind::object:
                result = objectAttribute(attribute);
                break;
            case Kind::submenu:
                result = submenuAttribute(attribute);
                break;
        }
        if (kind_ != Kind::systemWide) result.error = unlessGone(obj_.get(), result.error);
        return result;
    }

    AXError isAttributeSettable(const QString& attribute, bool& settable) override {
        std::lock_guard lock(client().mutex);
        const AXError e = settability(attribute, settable);
        return kind_ == Kind::systemWide ? e : unlessGone(obj_.get(), e);
    }

    AXError setAttributeValue(const QString& attribute, const AXValue& value) override {
        std::lock_guard lock(client().mutex);
        const AXError e = set(attribute, value);
        return kind_ == Kind::systemWide ? e : unlessGone(obj_.get(), e);
    }

    AXError performAction(const QString& action) override {
        std::lock_guard lock(client().mutex);
        const AXError e = perform(action);
        return kind_ == Kind::systemWide ? e : unlessGone(obj_.get(), e);
    }

private:
    AXError settability(const QString& attribute, bool& settable) {
        settable = false;
        if (!ensureClient()) return kAXErrorAPIDisabled;
        if (paused()) return kAXErrorCannotComplete;
        if (kind_ != Kind::object)
            return knownAttribute(attribute) ? kAXErrorSuccess : kAXErrorAttributeUnsupported;
        AtspiAccessible* a = obj_.get();
        if (attribute == ax::SelectedText || attribute == ax::Value) {
            auto text = QUENMAR_IFACE(AtspiText, atspi_accessible_get_text_iface, a);
            if (!text) return text.error;
            auto editable = QUENMAR_IFACE(AtspiEditableText, atspi_accessible_get_editable_text_iface, a);
            if (!editable) return editable.error == kAXErrorCannotComplete ? editable.error : kAXErrorSuccess;
            const States s = statesOf(a);
            if (s.error != kAXErrorSuccess) return s.error;
            settable = s.has(ATSPI_STATE_EDITABLE);
            return kAXErrorSuccess;
        }
        if (attribute == ax::Focused) {
            const States s = statesOf(a);
            if (s.error != kAXErrorSuccess) return s.error;
            settable = s.has(ATSPI_STATE_FOCUSABLE);
            return kAXErrorSuccess;
        }
        if (attribute == ax::Main) {
            auto role = roleOf(a);
            if (!role.ok()) return role.error;
            settable = isWindowRole(role.value);
            return kAXErrorSuccess;
        }
        return knownAttribute(attribute) ? kAXErrorSuccess : kAXErrorAttributeUnsupported;
    }

    AXError set(const QString& attribute, const AXValue& value) {
        if (!ensureClient()) return kAXErrorAPIDisabled;
        if (paused()) return kAXErrorCannotComplete;
        if (kind_ != Kind::object) return kAXErrorAttributeUnsupported;
        if (attribute == ax::SelectedText) {
            const QString* text = std::get_if<QString>(&value);
            return text ? replaceSelection(*text) : kAXErrorIllegalArgument;
        }
        if (attribute == ax::Value) {
            const QString* text = std::get_if<QString>(&value);
            if (!text) return kAXErrorIllegalArgument;
            auto editable =
                QUENMAR_IFACE(AtspiEditableText, atspi_accessible_get_editable_text_iface, obj_.get());
            if (!editable) return editable.error;
            Call call(obj_.get());
            if (call.paused()) return kAXErrorCannotComplete;
            const QByteArray utf8 = text->toUtf8();
            if (!atspi_editable_text_set_text_contents(editable.get(), utf8.constData(), call.error()))
                return failure(call);
            return kAXErrorSuccess;
        }
        if (attribute == ax::Focused || attribute == ax::Main) {
            const bool* flag = std::get_if<bool>(&value);
            if (!flag) return kAXErrorIllegalArgument;
            if (!*flag) return kAXErrorSuccess;
            if (attribute == ax::Main) {
                const AXError raised = raiseWindow();
                if (raised != kAXErrorSuccess) return raised;
            }
            auto component = QUENMAR_IFACE(AtspiComponent, atspi_accessible_get_component_iface, obj_.get());
            if (!component) {
                if (component.error == kAXErrorCannotComplete) return component.error;
                return attribute == ax::Main ? kAXErrorSuccess : kAXErrorAttributeUnsupported;
            }
            Call call(obj_.get());
            if (call.paused()) return kAXErrorCannotComplete;
            if (!atspi_component_grab_focus(component.get(), call.error())) return failure(call);
            return kAXErrorSuccess;
        }
        return knownAttribute(attribute) ? kAXErrorIllegalArgument : kAXErrorAttributeUnsupported;
    }

    AXError perform(const QString& action) {
        if (!ensureClient()) return kAXErrorAPIDisabled;
        if (paused()) return kAXErrorCannotComplete;
        if (action == ax::RaiseAction) {
            if (kind_ == Kind::application) {
                return workspace_.activateWindow(pid_, {}) ? kAXErrorSuccess : kAXErrorCannotComplete;
            }
            if (kind_ != Kind::object) return kAXErrorActionUnsupported;
            auto role = roleOf(obj_.get());
            if (!role.ok()) return role.error;
            if (!isWindowRole(role.value)) return kAXErrorActionUnsupported;
            return raiseWindow();
        }
        if (action == ax::PressAction && kind_ == Kind::object) {
            AtspiAccessible* a = obj_.get();
            auto actions = QUENMAR_IFACE(AtspiAction, atspi_accessible_get_action_iface, a);
            if (!actions)
                return actions.error == kAXErrorCannotComplete ? actions.error : kAXErrorActionUnsupported;
            Call count(a);
            if (count.paused()) return kAXErrorCannotComplete;
            const int n = atspi_action_get_n_actions(actions.get(), count.error());
            if (n <= 0) return n < 0 ? failure(count) : kAXErrorActionUnsupported;
            const int index = pressActionIndex(actions.get(), a, n);
            Call call(a);
            if (!atspi_action_do_action(actions.get(), index, call.error())) return failure(call);
            return kAXErrorSuccess;
        }
        return kAXErrorActionUnsupported;
    }

public:
    AXError processIdentifier(std::int32_t& pid) override {
        std::lock_guard lock(client().mutex);
        pid = 0;
        if (kind_ == Kind::systemWide) return kAXErrorIllegalArgument;
        if (kind_ == Kind::application) {
            pid = pid_;
            return kAXErrorSuccess;
        }
        if (!ensureClient()) return kAXErrorAPIDisabled;
        auto got = pidOf(obj_.get());
        if (!got.ok()) return got.error;
        pid = got.value;
        return kAXErrorSuccess;
    }

private:
    // The element's application ran a call out of time a moment ago.
    bool paused() const { return obj_ && client().unresponsiveUntil.value(busOf(obj_.get()), -1) > now(); }

    static bool knownAttribute(const QString& a) {
        static const QStringList known = {ax::FocusedUIElement,  ax::SelectedText,
                                          ax::SelectedTextRange, ax::Value,
                                          ax::FocusedWindow,     ax::MainWindow,
                                          ax::Windows,           ax::Children,
                                          ax::Focused,           ax::Main,
                                          ax::MenuBar,           ax::Title,
                                          ax::MenuItemCmdChar,   ax::MenuItemCmdModifiers,
                                          ax::Enabled,           ax::Role,
                                          ax::Subrole,           ax::Identifier};
        return known.contains(a);
    }

    AXError failure(Call& call) { return call.code(); }

    AXElementRef element(Kind kind, Obj obj) const {
        return std::make_shared<AtspiElement>(kind, std::move(obj), pid_, workspace_);
    }
    AXElementRef objectElement(Obj obj) const { return element(Kind::object, std::move(obj)); }

    // -- system-wide --

    AXResult systemWideAttribute(const QString& attribute) {
        if (attribute == ax::Role) return {kAXErrorSuccess, QStringLiteral("AXSystemWide")};
        if (attribute != ax::FocusedUIElement) return {kAXErrorAttributeUnsupported, {}};
        const auto pid = workspace_.frontmostProcess();
        if (!pid) return {kAXErrorNoValue, {}};
        AtspiElement app(Kind::application, {}, *pid, workspace_);
        return app.applicationAttribute(attribute);
    }

    // -- application --

    // The application's root object on the accessibility bus; nothing when the process exposes none.
    Obj application() {
        if (!obj_) obj_ = applicationForPid(pid_);
        return obj_;
    }

    struct Windows {
        AXError error = kAXErrorSuccess;
        QList<Obj> all;
        Obj active;
    };

    Windows windowsOf(const Obj& app) {
        Windows w;
        auto children = childrenOf(app.get());
        if (!children.ok()) {
            w.error = children.error;
            return w;
        }
        w.all = children.value;
        for (const Obj& window : w.all) {
            if (statesOf(window.get()).has(ATSPI_STATE_ACTIVE)) {
                w.active = window;
                break;
            }
        }
        return w;
    }

    AXResult applicationAttribute(const QString& attribute) {
        const Obj app = application();
        if (!app) {
            // The process is not on the accessibility bus (it exposes nothing, or started before
            // accessibility was switched on).
            return {kAXErrorNotImplemented, {}};
        }
        if (attribute == ax::Role) return {kAXErrorSuccess, QStringLiteral("AXApplication")};
        if (attribute == ax::Title) return toResult(nameOf(app.get()));
        if (attribute == ax::FocusedUIElement) return focusedElement(app);
        if (attribute == ax::Windows || attribute == ax::Children) {
            const Windows w = windowsOf(app);
            if (w.error != kAXErrorSuccess) return {w.error, {}};
            QList<AXElementRef> list;
            for (const Obj& window : w.all) list << objectElement(window);
            return {kAXErrorSuccess, list};
        }
        if (attribute == ax::FocusedWindow || attribute == ax::MainWindow) {
            const Windows w = windowsOf(app);
            if (w.error != kAXErrorSuccess) return {w.error, {}};
            if (w.active) return {kAXErrorSuccess, objectElement(w.active)};
            if (attribute == ax::MainWindow) {
                for (const Obj& window : w.all) {
                    if (statesOf(window.get()).has(ATSPI_STATE_SHOWING))
                        return {kAXErrorSuccess, objectElement(window)};
                }
            }
            return {kAXErrorNoValue, {}};
        }
        if (attribute == ax::MenuBar) return menuBar(app);
        return {knownAttribute(attribute) ? kAXErrorNoValue : kAXErrorAttributeUnsupported, {}};
    }

    AXResult focusedElement(const Obj& app) {
        const Windows w = windowsOf(app);
        if (w.error != kAXErrorSuccess) return {w.error, {}};
        QList<Obj> order;
        if (w.active) {
            order << w.active;
        } else {
            for (const Obj& window : w.all) {
                if (statesOf(window.get()).has(ATSPI_STATE_SHOWING)) order << window;
            }
        }
        for (const Obj& window : order) {
            if (Obj found = focusedIn(window)) return {kAXErrorSuccess, objectElement(found)};
        }
        return {kAXErrorNoValue, {}};
    }

    static bool hasText(AtspiAccessible* a) {
        auto text = QUENMAR_IFACE(AtspiText, atspi_accessible_get_text_iface, a);
        return bool(text);
    }

    // The focused object inside a window: one query where the toolkit can search its own tree (GTK), a
    // bounded walk over the showing part of the tree otherwise (Qt). A focused object with text wins over a
    // focused container.
    Obj focusedIn(const Obj& window) {
        if (auto matches = collectionMatches(window, ATSPI_STATE_FOCUSED, ATSPI_ROLE_INVALID)) {
            Obj first;
            for (const Obj& m : *matches) {
                if (hasText(m.get())) return m;
                if (!first) first = m;
            }
            return first;
        }
        std::queue<Obj> queue;
        queue.push(window);
        Obj firstFocused;
        int visited = 0;
        while (!queue.empty() && visited < kFocusSearchLimit) {
            Obj node = queue.front();
            queue.pop();
            ++visited;
            const States s = statesOf(node.get());
            if (s.error != kAXErrorSuccess) continue;
            if (s.has(ATSPI_STATE_FOCUSED) && node != window) {
                if (hasText(node.get())) return node;
                if (!firstFocused) firstFocused = node;
            }
            if ((node == window || s.has(ATSPI_STATE_SHOWING)) && !s.has(ATSPI_STATE_MANAGES_DESCENDANTS)) {
                for (const Obj& child : childrenOf(node.get()).value) queue.push(child);
            }
        }
        return firstFocused;
    }

    // Objects under `root` in the given state or role, found by the application itself; nothing when it
    // offers no such search.
    std::optional<QList<Obj>> collectionMatches(const Obj& root, AtspiStateType state, AtspiRole role,
                                                int count = 0) {
        auto collection = QUENMAR_IFACE(AtspiCollection, atspi_accessible_get_collection_iface, root.get());
        if (!collection) return std::nullopt;
        GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
        if (state != ATSPI_STATE_INVALID) g_array_append_val(states, state);
        GObj<AtspiStateSet> stateSet(atspi_state_set_new(states));
        g_array_free(states, TRUE);
        GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
        if (role != ATSPI_ROLE_INVALID) g_array_append_val(roles, role);
        GObj<AtspiMatchRule> rule(atspi_match_rule_new(
            stateSet.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, roles,
            role != ATSPI_ROLE_INVALID ? ATSPI_Collection_MATCH_ANY : ATSPI_Collection_MATCH_ALL, nullptr,
            ATSPI_Collection_MATCH_ALL, FALSE));
        g_array_free(roles, TRUE);
        Call call(root.get());
        if (call.paused()) return std::nullopt;
        GArray* found = atspi_collection_get_matches(
            collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, count, TRUE, call.error());
        if (!found || call.failed()) {
            if (found) g_array_free(found, TRUE);
            return std::nullopt;
        }
        QList<Obj> result;
        for (guint i = 0; i < found->len; ++i) result << adopt(g_array_index(found, AtspiAccessible*, i));
        g_array_free(found, TRUE);
        return result;
    }

    AXResult menuBar(const Obj& app) {
        const Windows w = windowsOf(app);
        if (w.error != kAXErrorSuccess) return {w.error, {}};
        QList<Obj> order;
        if (w.active) order << w.active;
        for (const Obj& window : w.all) {
            if (window != w.active) order << window;
        }
        for (const Obj& window : order) {
            if (auto matches = collectionMatches(window, ATSPI_STATE_INVALID, ATSPI_ROLE_MENU_BAR, 1)) {
                if (!matches->isEmpty()) return {kAXErrorSuccess, objectElement(matches->first())};
                continue;
            }
            std::queue<std::pair<Obj, int>> queue;
            queue.push({window, 0});
            int visited = 0;
            while (!queue.empty() && visited < kMenuBarSearchLimit) {
                auto [node, depth] = queue.front();
                queue.pop();
                ++visited;
                auto role = roleOf(node.get());
                if (role.value == ATSPI_ROLE_MENU_BAR) return {kAXErrorSuccess, objectElement(node)};
                if (depth >= 4 || hasText(node.get())) continue;
                for (const Obj& child : childrenOf(node.get()).value) queue.push({child, depth + 1});
            }
        }
        return {kAXErrorNoValue, {}};
    }

    // -- objects --

    static AXResult toResult(const Got<QString>& got) {
        if (!got.ok()) return {got.error, {}};
        return {kAXErrorSuccess, got.value};
    }

    AXResult objectAttribute(const QString& attribute) {
        AtspiAccessible* a = obj_.get();
        if (attribute == ax::SelectedText || attribute == ax::SelectedTextRange || attribute == ax::Value) {
            return textAttribute(attribute);
        }
        if (attribute == ax::Children) {
            auto role = roleOf(a);
            if (!role.ok()) return {role.error, {}};
            // GTK's menu entries hold their items directly; callers expect an entry to hold one menu that
            // holds the items.
            if (role.value == ATSPI_ROLE_MENU)
                return {kAXErrorSuccess, QList<AXElementRef>{element(Kind::submenu, obj_)}};
            auto children = childrenOf(a);
            if (!children.ok()) return {children.error, {}};
            QList<AXElementRef> list;
            for (const Obj& c : children.value) list << objectElement(c);
            return {kAXErrorSuccess, list};
        }
        if (attribute == ax::Focused || attribute == ax::Main || attribute == ax::Enabled) {
            const States s = statesOf(a);
            if (s.error != kAXErrorSuccess) return {s.error, {}};
            if (attribute == ax::Focused) return {kAXErrorSuccess, s.has(ATSPI_STATE_FOCUSED)};
            if (attribute == ax::Main) return {kAXErrorSuccess, s.has(ATSPI_STATE_ACTIVE)};
            return {kAXErrorSuccess, s.has(ATSPI_STATE_ENABLED) || s.has(ATSPI_STATE_SENSITIVE)};
        }
        if (attribute == ax::Title) return toResult(nameOf(a));
        if (attribute == ax::Role || attribute == ax::Subrole) {
            auto role = roleOf(a);
            if (!role.ok()) return {role.error, {}};
            const QString name = roleName(role.value);
            AccessibleRoleFacts facts{name};
            if (role.value == ATSPI_ROLE_TEXT || role.value == ATSPI_ROLE_PARAGRAPH ||
                role.value == ATSPI_ROLE_DOCUMENT_FRAME) {
                const States s = statesOf(a);
                facts.multiLine = s.has(ATSPI_STATE_MULTI_LINE);
                facts.editable = s.has(ATSPI_STATE_EDITABLE);
            }
            if (role.value == ATSPI_ROLE_MENU || role.value == ATSPI_ROLE_MENU_ITEM) {
                Call call(a);
                if (Obj parent = adopt(atspi_accessible_get_parent(a, call.error()))) {
                    facts.inMenuBar = roleOf(parent.get()).value == ATSPI_ROLE_MENU_BAR;
                }
            }
            const AXRoleNames names = axRoleNames(facts);
            if (attribute == ax::Role) return {kAXErrorSuccess, names.role};
            if (names.subrole.isEmpty()) return {kAXErrorNoValue, {}};
            return {kAXErrorSuccess, names.subrole};
        }
        if (attribute == ax::Identifier) {
            Call call(a);
            if (call.paused()) return {kAXErrorCannotComplete, {}};
            gchar* id = atspi_accessible_get_accessible_id(a, call.error());
            const QString value = QString::fromUtf8(id ? id : "");
            g_free(id);
            if (call.failed()) return {call.code(), {}};
            if (value.isEmpty()) return {kAXErrorNoValue, {}};
            return {kAXErrorSuccess, value};
        }
        if (attribute == ax::MenuItemCmdChar || attribute == ax::MenuItemCmdModifiers)
            return shortcutAttribute(attribute);
        return {kAXErrorAttributeUnsupported, {}};
    }

    AXResult submenuAttribute(const QString& attribute) {
        if (attribute == ax::Role) return {kAXErrorSuccess, QStringLiteral("AXMenu")};
        if (attribute == ax::Title) return toResult(nameOf(obj_.get()));
        if (attribute == ax::Children) {
            auto children = childrenOf(obj_.get());
            if (!children.ok()) return {children.error, {}};
            QList<AXElementRef> list;
            for (const Obj& c : children.value) list << objectElement(c);
            return {kAXErrorSuccess, list};
        }
        return {kAXErrorAttributeUnsupported, {}};
    }

    AXResult shortcutAttribute(const QString& attribute) {
        AtspiAccessible* a = obj_.get();
        auto actions = QUENMAR_IFACE(AtspiAction, atspi_accessible_get_action_iface, a);
        if (!actions) return {actions.error == kAXErrorCannotComplete ? actions.error : kAXErrorNoValue, {}};
        Call count(a);
        if (count.paused()) return {kAXErrorCannotComplete, {}};
        const int n = atspi_action_get_n_actions(actions.get(), count.error());
        if (n < 0) return {count.code(), {}};
        if (n == 0) return {kAXErrorNoValue, {}};
        const int index = pressActionIndex(actions.get(), a, n);
        Call call(a);
        gchar* binding = atspi_action_get_key_binding(actions.get(), index, call.error());
        const QString text = QString::fromUtf8(binding ? binding : "");
        g_free(binding);
        if (call.failed()) return {call.code(), {}};
        const auto shortcut = parseMenuKeyBinding(text);
        if (!shortcut) return {kAXErrorNoValue, {}};
        if (attribute == ax::MenuItemCmdChar) return {kAXErrorSuccess, shortcut->character};
        return {kAXErrorSuccess, shortcut->modifiers};
    }

    AXResult textAttribute(const QString& attribute) {
        AtspiAccessible* a = obj_.get();
        auto text = QUENMAR_IFACE(AtspiText, atspi_accessible_get_text_iface, a);
        if (!text) return {text.error, {}};
        if (attribute == ax::Value) {
            auto all = textBetween(text.get(), a, 0, -1);
            if (!all.ok()) return {all.error, {}};
            return {kAXErrorSuccess, all.value};
        }
        auto sel = selectionOf(text.get(), a);
        if (!sel.ok()) return {sel.error, {}};
        if (attribute == ax::SelectedTextRange) {
            auto range = utf16Range(text.get(), a, sel.value);
            if (!range.ok()) return {range.error, {}};
            return {kAXErrorSuccess, range.value};
        }
        if (sel.value.start == sel.value.end) return {kAXErrorSuccess, QString()};
        return toResult(textBetween(text.get(), a, sel.value.start, sel.value.end));
    }

    // Replaces the selection: delete it, insert the text where it began (with the length in the unit the
    // toolkit expects), then read back what is there now. A toolkit may take less than it was given (a length
    // limit, a character it refuses): the original text is then put back, so that a failure leaves the
    // document as it was.
    AXError replaceSelection(const QString& replacement) {
        AtspiAccessible* a = obj_.get();
        auto text = QUENMAR_IFACE(AtspiText, atspi_accessible_get_text_iface, a);
        auto editable = QUENMAR_IFACE(AtspiEditableText, atspi_accessible_get_editable_text_iface, a);
        if (!text) return text.error;
        if (!editable) return editable.error;
        const States s = statesOf(a);
        if (s.error != kAXErrorSuccess) return s.error;
        if (!s.has(ATSPI_STATE_EDITABLE)) return kAXErrorAttributeUnsupported;
        auto sel = selectionOf(text.get(), a);
        if (!sel.ok()) return sel.error;
        const Selection at = sel.value;
        const auto lengthBefore = characterCount(text.get(), a);
        QString original;
        if (at.end > at.start) {
            auto old = textBetween(text.get(), a, at.start, at.end);
            if (!old.ok()) return old.error;
            original = old.value;
            Call del(a);
            if (!atspi_editable_text_delete_text(editable.get(), at.start, at.end, del.error()))
                return failure(del);
        }
        auto putBack = [&] {
            if (original.isEmpty()) return;
            const QByteArray back = original.toUtf8();
            Call restore(a);
            atspi_editable_text_insert_text(editable.get(), at.start, back.constData(),
                                            static_cast<gint>(insertionLength(original, at.unit)),
                                            restore.error());
        };
        if (!replacement.isEmpty()) {
            const QByteArray utf8 = replacement.toUtf8();
            Call insert(a);
            if (!atspi_editable_text_insert_text(editable.get(), at.start, utf8.constData(),
                                                 static_cast<gint>(insertionLength(replacement, at.unit)),
                                                 insert.error())) {
                const AXError e = failure(insert);
                putBack();
                return e;
            }
        }
        // What the toolkit really inserted: from the change of the text's length where it can be read.
        int inserted = static_cast<int>(offsetLength(replacement, at.unit));
        const auto lengthAfter =
            lengthBefore.ok() ? characterCount(text.get(), a) : Got<int>{0, kAXErrorFailure};
        const bool insertionKnown = lengthBefore.ok() && lengthAfter.ok();
        if (insertionKnown) inserted = lengthAfter.value - (lengthBefore.value - (at.end - at.start));
        auto now = textBetween(text.get(), a, at.start, at.start + std::max(inserted, 0));
        if (!now.ok()) return now.error;
        if (!sameTextAsWritten(now.value, replacement)) {
            if (insertionKnown && inserted >= 0) {
                Call undo(a);
                if (inserted == 0 || atspi_editable_text_delete_text(editable.get(), at.start,
                                                                     at.start + inserted, undo.error())) {
                    putBack();
                }
            }
            return kAXErrorFailure;
        }
        // Leave the caret after the inserted text, as typing would (some widgets move it to the end).
        Call caret(a);
        atspi_text_set_caret_offset(text.get(), at.start + inserted, caret.error());
        return kAXErrorSuccess;
    }

    AXError raiseWindow() {
        auto pid = pidOf(obj_.get());
        if (!pid.ok()) return pid.error;
        auto title = nameOf(obj_.get());
        return workspace_.activateWindow(pid.value, title.value) ? kAXErrorSuccess : kAXErrorCannotComplete;
    }

    Kind kind_;
    Obj obj_;
    std::int32_t pid_;
    X11Workspace& workspace_;
};

}  // namespace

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
// only then asks the session bus. Hand it the address from the session bus connection held already.
void provideAccessibilityBusAddress(DBusConnection* bus) {
    if (client().tried || qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS")) return;
    DBusMessage* call =
        dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    if (!call) return;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 1000, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (!reply) return;
    const char* address = nullptr;
    if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID) && address &&
        *address) {
        qputenv("AT_SPI_BUS_ADDRESS", QByteArray(address));
    }
    dbus_message_unref(reply);
}

}  // namespace

bool AtspiAccessibility::isProcessTrusted(bool prompt) {
    Client& c = client();
    std::lock_guard lock(c.mutex);
    if (!prompt && c.trustedUntil > now()) return true;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!bus) return false;
    // The shared connection would otherwise end the process when the session bus goes away.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    const bool enabled = readAccessibilitySwitch(bus).value_or(false);
    if (!enabled && prompt) switchAccessibilityOn(bus);
    if (enabled) provideAccessibilityBusAddress(bus);
    dbus_connection_unref(bus);
    if (!enabled || !ensureClient()) return false;
    c.trustedUntil = now() + 5.0;
    return true;
}

AXElementRef AtspiAccessibility::systemWideElement() {
    return std::make_shared<AtspiElement>(Kind::systemWide, Obj(), 0, workspace_);
}

AXElementRef AtspiAccessibility::applicationElement(std::int32_t pid) {
    return std::make_shared<AtspiElement>(Kind::application, Obj(), pid, workspace_);
}

}  // namespace quenmar::platform
