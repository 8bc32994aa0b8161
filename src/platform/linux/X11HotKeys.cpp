/*
 * Turns X11 passive key grabs into hot key callbacks. Registering or installing a handler opens a
 * private X connection once. Each registration becomes four grabs on the root window plus one
 * entry in a shared list of grabs. A socket notifier, or a call queued after a round trip, then
 * drains the connection, matches each fresh key press against that list and offers its id to the
 * handlers.
 */
#include "platform/linux/X11HotKeys.h"

#include "platform/linux/KeyPositions.h"

#include <QMetaObject>
#include <QSocketNotifier>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <set>
#include <vector>

namespace quenmar::platform {
namespace {

// One registered combination. `modifiers` holds no lock bits; those are added only when talking to
// the server, so one entry stands for all four grabs.
struct Grab {
    HotKeys::Reference reference;
    unsigned keycode;
    unsigned modifiers;
    std::uint32_t id;
};

}  // namespace

struct X11HotKeys::State {
    QProcessEnvironment environment;
    Display* display = nullptr;
    bool triedToConnect = false;
    std::unique_ptr<QSocketNotifier> notifier;
    // Numbers handlers and grabs alike, so a reference names one or the other, never both. It
    // starts at 1, leaving 0 unused.
    Reference nextReference = 1;
    std::vector<std::pair<Reference, Handler>> handlers;
    std::vector<Grab> grabs;
    // Keys whose press was delivered and whose release has not come yet: held keys repeat.
    std::set<unsigned> down;
    // Customary assignments, kept for whichever key connect() does not find in the server's
    // modifier map.
    unsigned numLockMask = Mod2Mask;
    unsigned superMask = Mod4Mask;
    unsigned altMask = Mod1Mask;

    // `i` runs from 0 to 3. The server compares a grab's modifiers exactly, so each lock state
    // needs a grab of its own.
    unsigned lockVariants(std::size_t i) const {
        const unsigned variants[] = {0, LockMask, numLockMask, LockMask | numLockMask};
        return variants[i];
    }
    // The bits compared on a press. With the default masks, Super+Shift under Caps Lock arrives as
    // 64|1|2 = 67 and is reduced to 65, the value stored in the grab.
    unsigned significant() const { return ShiftMask | ControlMask | superMask | altMask; }

    void ungrab(const Grab& grab) {
        const Window root = DefaultRootWindow(display);
        for (std::size_t i = 0; i < 4; ++i)
            XUngrabKey(display, int(grab.keycode), grab.modifiers | lockVariants(i), root);
        // Waits until the server has handled the ungrabs and discards their errors, so that they
        // are not blamed on a later request.
        x11::takeFirstError(display);
    }
};

X11HotKeys::X11HotKeys(QProcessEnvironment environment) : state_(std::make_unique<State>()) {
    state_->environment = std::move(environment);
}

X11HotKeys::~X11HotKeys() {
    if (!state_->display) return;
    for (const Grab& grab : state_->grabs) state_->ungrab(grab);
    // Goes before the connection closes, since it watches that socket. Queued readEvents() calls
    // have it as their context and are dropped with it.
    state_->notifier.reset();
    x11::stopToleratingErrors(state_->display);
    XCloseDisplay(state_->display);
}

// Tries only once: a refusal or failure is remembered, and later calls return false without
// another attempt.
bool X11HotKeys::connect() {
    State& s = *state_;
    if (s.display || s.triedToConnect) return s.display != nullptr;
    s.triedToConnect = true;
    // In a Wayland session other applications' keys never pass through the X server.
    if (s.environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland") ||
        !s.environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        return false;
    }
    const QByteArray name = s.environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    if (name.isEmpty()) return false;
    s.display = XOpenDisplay(name.constData());
    if (!s.display) return false;
    x11::tolerateErrors(s.display);
    // Held shortcuts repeat as presses alone, without releases in between.
    XkbSetDetectableAutoRepeat(s.display, True, nullptr);

    // Which modifier bits Super, Alt and Num Lock are on this keyboard.
    if (XModifierKeymap* map = XGetModifierMapping(s.display)) {
        bool super = false, alt = false, numLock = false;
        // Shift, Lock and Control have fixed bits, so only Mod1 to Mod5 are searched. The map is a
        // flat table with `max_keypermod` slots per modifier, zero marking an empty slot. The
        // index is also the bit number: Mod4MapIndex is 6, giving 1 << 6 = 64, which is Mod4Mask.
        // The first modifier carrying a key wins.
        for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                const KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
                if (!code) continue;
                const KeySym symbol = XkbKeycodeToKeysym(s.display, code, 0, 0);
                const unsigned bit = 1u << modifier;
                if (!numLock && symbol == XK_Num_Lock) {
                    s.numLockMask = bit;
                    numLock = true;
                } else if (!super && (symbol == XK_Super_L || symbol == XK_Super_R)) {
                    s.superMask = bit;
                    super = true;
                } else if (!alt && (symbol == XK_Alt_L || symbol == XK_Alt_R || symbol == XK_Meta_L)) {
                    s.altMask = bit;
                    alt = true;
                }
            }
        }
        XFreeModifiermap(map);
    }

    s.notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(s.display), QSocketNotifier::Read);
    QObject::connect(s.notifier.get(), &QSocketNotifier::activated, s.notifier.get(),
                     [this] { readEvents(); });
    return true;
}

void X11HotKeys::readEvents() {
    State& s = *state_;
    if (!s.display) return;
    // Drains everything: events Xlib has already moved into its own queue no longer make the
    // socket readable.
    while (XPending(s.display)) {
        XEvent event;
        XNextEvent(s.display, &event);
        if (event.type == KeyRelease) {
            s.down.erase(event.xkey.keycode);
            continue;
        }
        // The insert fails for a key already down, which filters out repeats until its release is
        // read.
        if (event.type != KeyPress || !s.down.insert(event.xkey.keycode).second) continue;
        const unsigned modifiers = event.xkey.state & s.significant();
        const auto grab = std::find_if(s.grabs.begin(), s.grabs.end(), [&](const Grab& g) {
            return g.keycode == event.xkey.keycode && g.modifiers == modifiers;
        });
        if (grab == s.grabs.end()) continue;
        // Copied out because a handler may register or unregister keys, which would invalidate
        // `grab`.
        const std::uint32_t id = grab->id;
        // The newest handler first; a handler may install or remove handlers meanwhile.
        const auto handlers = s.handlers;
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
            // A handler returning true consumes the press; older ones are not asked.
            if (it->second(id)) break;
        }
    }
}

std::int32_t X11HotKeys::installHandler(Handler handler, Reference* reference) {
    if (!connect()) return hotKeyStatus::internalError;
    const Reference made = state_->nextReference++;
    state_->handlers.emplace_back(made, std::move(handler));
    if (reference) *reference = made;
    return hotKeyStatus::noError;
}

void X11HotKeys::removeHandler(Reference reference) {
    std::erase_if(state_->handlers, [reference](const auto& entry) { return entry.first == reference; });
}

// Translates the key position and modifiers to X terms, takes the four grabs and keeps the entry
// only if the server accepted them all. `reference` is written on success alone.
std::int32_t X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                        Reference* reference) {
    if (!connect()) return hotKeyStatus::internalError;
    State& s = *state_;
    const std::optional<unsigned> keycode = x11KeycodeAtPosition(keyCode);
    if (!keycode) return hotKeyStatus::invalidKey;
    unsigned mask = 0;
    if (modifiers & hotKeyModifier::command) mask |= s.superMask;
    if (modifiers & hotKeyModifier::shift) mask |= ShiftMask;
    if (modifiers & hotKeyModifier::option) mask |= s.altMask;
    if (modifiers & hotKeyModifier::control) mask |= ControlMask;
    // The server does not refuse a client its own grab a second time, so a duplicate within this
    // object has to be found here.
    const bool ours = std::any_of(s.grabs.begin(), s.grabs.end(), [&](const Grab& g) {
        return g.keycode == *keycode && g.modifiers == mask;
    });
    if (ours) return hotKeyStatus::alreadyTaken;

    // Clears earlier errors, so that the check after the loop sees only those of these grabs.
    x11::takeFirstError(s.display);
    const Window root = DefaultRootWindow(s.display);
    for (std::size_t i = 0; i < 4; ++i) {
        // For a mask of 65 (Super+Shift by default) the four grabs use 65, 67, 81 and 83.
        XGrabKey(s.display, int(*keycode), mask | s.lockVariants(i), root, False, GrabModeAsync,
                 GrabModeAsync);
    }
    // XGrabKey returns before the server has judged it; a refusal is known only after this round
    // trip.
    const int error = x11::takeFirstError(s.display);
    const Grab grab{s.nextReference++, *keycode, mask, id};
    if (error != 0) {
        // Some variants may have been granted before the refusal: give them back.
        s.ungrab(grab);
        return error == BadAccess ? hotKeyStatus::alreadyTaken : hotKeyStatus::invalidKey;
    }
    s.grabs.push_back(grab);
    if (reference) *reference = grab.reference;
    // The round trip may have queued events that the socket will not announce again.
    QMetaObject::invokeMethod(
        s.notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
    return hotKeyStatus::noError;
}

// An unknown reference is ignored. That also covers a connection never opened, as the list is then
// empty. Ungrabbing makes a round trip too, hence the queued read afterwards.
void X11HotKeys::unregisterHotKey(Reference reference) {
    State& s = *state_;
    const auto found = std::find_if(s.grabs.begin(), s.grabs.end(),
                                    [reference](const Grab& g) { return g.reference == reference; });
    if (found == s.grabs.end()) return;
    s.ungrab(*found);
    s.grabs.erase(found);
    QMetaObject::invokeMethod(
        s.notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

}  // namespace quenmar::platform
