#include "platform/linux/X11KeyEvents.h"

#include "platform/linux/ApplicationFamilies.h"
#include "platform/linux/InputClockBounds.h"
#include "platform/linux/KeyPositions.h"
#include "platform/linux/OwnInputLedger.h"
#include "platform/linux/X11PressWatch.h"
#include "platform/linux/X11Workspace.h"

#include <QHash>
#include <QRandomGenerator>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/sync.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace quenmar::platform {
namespace {

using x11::Connection;

constexpr const char* kLedgerProperty = kOwnInputLedgerProperty;
// A reading is reused for this long: the callers read the four counters one after the other.
constexpr double kReadingReuse = 0.010;

std::uint64_t syncValue(const XSyncValue& v) {
    return (std::uint64_t(std::uint32_t(XSyncValueHigh32(v))) << 32) | std::uint32_t(XSyncValueLow32(v));
}

struct DeviceCounter {
    XSyncCounter counter = None;
    bool keyboard = false;
    bool syntheticKeyboard = false;  // the XTest keyboard our own key events go through
};

}  // namespace

struct X11KeyEvents::State {
    std::mutex mutex;
    bool initialised = false;
    bool haveSync = false;
    bool haveXTest = false;
    bool haveXInput2 = false;
    std::optional<Reading> lastReading;
    double lastReadingAt = -1;
    // Starts anywhere, so that readings of two processes that both failed never compare equal by accident.
    std::uint32_t fallbackNonce = QRandomGenerator::system()->generate();
};

X11KeyEvents::X11KeyEvents(X11Workspace& workspace)
    : workspace_(workspace), state_(std::make_unique<State>()) {}

X11KeyEvents::~X11KeyEvents() = default;

namespace {

void initialise(Connection& c, bool& haveSync, bool& haveXTest, bool& haveXInput2) {
    std::lock_guard lock(c.mutex());
    int event = 0, error = 0, major = 0, minor = 0;
    haveSync =
        XSyncQueryExtension(c.display(), &event, &error) && XSyncInitialize(c.display(), &major, &minor);
    haveXTest = XTestQueryExtension(c.display(), &event, &error, &major, &minor);
    int opcode = 0;
    if (XQueryExtension(c.display(), "XInputExtension", &opcode, &event, &error)) {
        int xiMajor = 2, xiMinor = 0;
        haveXInput2 = XIQueryVersion(c.display(), &xiMajor, &xiMinor) == Success;
    }
}

std::vector<OwnInputSpan> decodedLedger(Connection& c, const char* property) {
    auto words = c.cardinals(c.root(), c.atom(property));
    if (!words) return {};
    std::vector<std::uint32_t> w;
    for (unsigned long v : *words) w.push_back(std::uint32_t(v));
    return decodeOwnInputSpans(w);
}

std::vector<OwnInputSpan> readLedger(Connection& c, const char* property = kLedgerProperty) {
    std::vector<OwnInputSpan> spans = decodedLedger(c, property);
    if (spans.size() > std::size_t(kOwnInputSpansTrimAt)) {
        // Keep the record small, read again and rewritten with the server held for us alone: a span another
        // process appends (opens, before it posts) is never dropped between the read and the rewrite, or
        // its own key events would pass for the person's.
        std::lock_guard lock(c.mutex());
        XGrabServer(c.display());
        spans = decodedLedger(c, property);
        if (spans.size() > std::size_t(kOwnInputSpansKept))
            spans.erase(spans.begin(), spans.end() - kOwnInputSpansKept);
        QList<long> data;
        for (const OwnInputSpan& s : spans) {
            for (std::uint32_t v : encodeOwnInputSpan(s)) data << long(v);
        }
        XChangeProperty(c.display(), c.root(), c.atom(property), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
        XUngrabServer(c.display());
        XFlush(c.display());
    }
    return spans;
}

// The server's clock (the SYNC extension's SERVERTIME), in the milliseconds its events carry.
std::optional<std::uint64_t> serverTimeNow(Connection& c, XSyncCounter serverTime) {
    if (serverTime == None) return std::nullopt;
    std::lock_guard lock(c.mutex());
    XSyncValue v;
    if (!XSyncQueryCounter(c.display(), serverTime, &v)) return std::nullopt;
    return syncValue(v);
}

void appendToLedger(Connection& c, const OwnInputSpan& span, const char* property = kLedgerProperty) {
    QList<long> data;
    for (std::uint32_t v : encodeOwnInputSpan(span)) data << long(v);
    std::lock_guard lock(c.mutex());
    XChangeProperty(c.display(), c.root(), c.atom(property), XA_CARDINAL, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    XSync(c.display(), False);
}

// The per-device idle counters of the slave devices, classified.
QList<DeviceCounter> deviceCounters(Connection& c, bool haveXInput2, XSyncCounter& serverTime,
                                    XSyncCounter& idleTime) {
    std::lock_guard lock(c.mutex());
    QHash<int, XSyncCounter> byDevice;
    serverTime = None;
    idleTime = None;
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(c.display(), &count);
    for (int i = 0; i < count; ++i) {
        const char* name = counters[i].name;
        if (!std::strcmp(name, "SERVERTIME"))
            serverTime = counters[i].counter;
        else if (!std::strcmp(name, "IDLETIME"))
            idleTime = counters[i].counter;
        else if (!std::strncmp(name, "DEVICEIDLETIME ", 15))
            byDevice.insert(std::atoi(name + 15), counters[i].counter);
    }
    if (counters) XSyncFreeSystemCounterList(counters);

    QList<DeviceCounter> result;
    if (!haveXInput2 || byDevice.isEmpty()) return result;
    int deviceCount = 0;
    XIDeviceInfo* devices = XIQueryDevice(c.display(), XIAllDevices, &deviceCount);
    for (int i = 0; i < deviceCount; ++i) {
        const XIDeviceInfo& d = devices[i];
        if (!byDevice.contains(d.deviceid)) continue;
        bool keyboard = d.use == XISlaveKeyboard;
        bool pointer = d.use == XISlavePointer;
        if (d.use == XIFloatingSlave) {
            for (int k = 0; k < d.num_classes; ++k) {
                if (d.classes[k]->type == XIKeyClass) keyboard = true;
                if (d.classes[k]->type == XIButtonClass) pointer = true;
            }
        }
        if (!keyboard && !pointer) continue;
        const bool synthetic = keyboard && std::strstr(d.name, "XTEST keyboard") != nullptr;
        result.append({byDevice.value(d.deviceid), keyboard, synthetic});
    }
    if (devices) XIFreeDeviceInfo(devices);
    return result;
}

struct RawTimes {
    QList<std::uint64_t> lastEvent;  // per device counter, server milliseconds
    std::uint64_t anyDevice = 0;     // from IDLETIME when there are no device counters
    bool exact = false;
};

// Server time is read before and after the idle counters. Each reading bounds every device's last event time
// to the milliseconds the clock ran meanwhile; the readings are repeated, narrowing the bounds, until each
// is one millisecond, which is then the time every process of the session reads. A busy server ticks during
// most readings, but rarely during the same counter's query every time.
std::optional<RawTimes> readTimes(Connection& c, const QList<DeviceCounter>& devices, XSyncCounter serverTime,
                                  XSyncCounter idleTime) {
    if (serverTime == None) return std::nullopt;
    std::lock_guard lock(c.mutex());
    QList<EventTimeBounds> bounds;  // per device counter, then the server-wide idle time when it is read
    for (int attempt = 0; attempt < 40; ++attempt) {
        XSyncValue v;
        if (!XSyncQueryCounter(c.display(), serverTime, &v)) return std::nullopt;
        const std::uint64_t before = syncValue(v);
        QList<std::uint64_t> idle;
        for (const DeviceCounter& d : devices) {
            if (!XSyncQueryCounter(c.display(), d.counter, &v)) return std::nullopt;
            idle << syncValue(v);
        }
        if (devices.isEmpty()) {
            if (idleTime == None || !XSyncQueryCounter(c.display(), idleTime, &v)) return std::nullopt;
            idle << syncValue(v);
        }
        if (!XSyncQueryCounter(c.display(), serverTime, &v)) return std::nullopt;
        const std::uint64_t after = syncValue(v);
        bool exact = true;
        for (qsizetype i = 0; i < idle.size(); ++i) {
            const EventTimeBounds fresh = eventTimeBounds(before, idle[i], after);
            if (attempt == 0)
                bounds << fresh;
            else
                bounds[i] = narrowedEventTime(bounds[i], fresh);
            exact = exact && bounds[i].exact();
        }
        if (exact) break;
    }
    RawTimes times;
    times.exact =
        std::all_of(bounds.begin(), bounds.end(), [](const EventTimeBounds& b) { return b.exact(); });
    for (const EventTimeBounds& b : bounds) times.lastEvent << b.earliest;
    if (devices.isEmpty()) times.anyDevice = times.lastEvent.takeLast();
    return times;
}

std::uint64_t syntheticKeyboardTime(const QList<DeviceCounter>& devices, const RawTimes& times) {
    std::uint64_t t = 0;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (devices[i].syntheticKeyboard) t = std::max(t, times.lastEvent[i]);
    }
    return t;
}

}  // namespace

std::optional<X11KeyEvents::Reading> X11KeyEvents::read() {
    Connection* c = Connection::shared();
    if (!c) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    if (!state_->initialised) {
        initialise(*c, state_->haveSync, state_->haveXTest, state_->haveXInput2);
        state_->initialised = true;
    }
    if (!state_->haveSync) return std::nullopt;
    XSyncCounter serverTime = None, idleTime = None;
    const QList<DeviceCounter> devices = deviceCounters(*c, state_->haveXInput2, serverTime, idleTime);
    const auto times = readTimes(*c, devices, serverTime, idleTime);
    if (!times) return std::nullopt;
    Reading reading;
    reading.exact = times->exact;
    if (devices.isEmpty()) {
        // Only the server-wide idle time: our own keys cannot be told apart there, nor keys from clicks.
        reading.keyboard = reading.pointer = times->anyDevice;
        return reading;
    }
    const std::vector<OwnInputSpan> spans = readLedger(*c);
    for (qsizetype i = 0; i < devices.size(); ++i) {
        std::uint64_t t = times->lastEvent[i];
        if (devices[i].syntheticKeyboard) t = lastForeignEventTime(t, spans);
        if (devices[i].keyboard)
            reading.keyboard = std::max(reading.keyboard, t);
        else
            reading.pointer = std::max(reading.pointer, t);
    }
    return reading;
}

std::uint32_t X11KeyEvents::counter(InputEventType type) {
    std::optional<Reading> reading;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->lastReading && x11::monotonicSeconds() - state_->lastReadingAt < kReadingReuse) {
            reading = state_->lastReading;
        }
    }
    if (!reading) {
        reading = read();
        std::lock_guard lock(state_->mutex);
        state_->lastReading = reading;
        state_->lastReadingAt = x11::monotonicSeconds();
        if (!reading) {
            // No way to know what happened: make every reading differ so that nothing passes as unchanged.
            return ++state_->fallbackNonce;
        }
    }
    return type == InputEventType::keyDown ? std::uint32_t(reading->keyboard)
                                           : std::uint32_t(reading->pointer);
}

std::optional<std::uint64_t> X11KeyEvents::markPresses() {
    return X11PressWatch::shared().mark();
}

bool X11KeyEvents::onlyOwnPressesSince(std::uint64_t mark) {
    return X11PressWatch::shared().onlyOwnSince(mark);
}

bool X11KeyEvents::preflightPostEventAccess() {
    Connection* c = Connection::shared();
    if (!c) return false;
    std::lock_guard lock(state_->mutex);
    if (!state_->initialised) {
        initialise(*c, state_->haveSync, state_->haveXTest, state_->haveXInput2);
        state_->initialised = true;
    }
    return state_->haveXTest;
}

bool X11KeyEvents::requestPostEventAccess() {
    return preflightPostEventAccess();
}

bool X11KeyEvents::waitUntilNoKeyIsDown(double timeout) {
    Connection* c = Connection::shared();
    if (!c) return false;
    const double deadline = x11::monotonicSeconds() + timeout;
    while (true) {
        char keys[32];
        {
            std::lock_guard lock(c->mutex());
            XQueryKeymap(c->display(), keys);
        }
        if (std::all_of(std::begin(keys), std::end(keys), [](char k) { return k == 0; })) return true;
        if (x11::monotonicSeconds() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool X11KeyEvents::modifiersHeld(std::optional<std::uint16_t> alsoKey) {
    Connection* c = Connection::shared();
    if (!c) return false;
    const std::optional<unsigned> extra = alsoKey ? x11KeycodeAtPosition(*alsoKey) : std::nullopt;
    std::lock_guard lock(c->mutex());
    char keys[32];
    XQueryKeymap(c->display(), keys);
    for (unsigned code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        if (extra && code == *extra) return true;
        // Caps Lock and Num Lock are locks, not held modifiers; AltGr does not count either.
        switch (XkbKeycodeToKeysym(c->display(), KeyCode(code), 0, 0)) {
            case XK_Shift_L:
            case XK_Shift_R:
            case XK_Control_L:
            case XK_Control_R:
            case XK_Alt_L:
            case XK_Alt_R:
            case XK_Meta_L:
            case XK_Meta_R:
            case XK_Super_L:
            case XK_Super_R:
            case XK_Hyper_L:
            case XK_Hyper_R:
                return true;
            default:
                break;
        }
    }
    return false;
}

namespace {

// Callers name keys by their position on the standard layout; X names them by symbol. Keycodes of the
// evdev layout stand in when the current keyboard mapping has no such symbol (a layout without Latin keys).
struct KeyName {
    KeySym symbol;
    KeyCode evdevFallback;
};

std::optional<KeyName> keyNamed(std::uint16_t keyCode) {
    switch (keyCode) {
        case keycode::C:
            return KeyName{XK_c, 54};
        case keycode::V:
            return KeyName{XK_v, 55};
        case keycode::W:
            return KeyName{XK_w, 25};
        case keycode::Delete:
            return KeyName{XK_BackSpace, 22};
        default:
            return std::nullopt;
    }
}

// The key codes and modifiers that make a key of the standard layout, with `flags`, on the current keyboard
// mapping.
struct KeyStrokes {
    KeyCode key = 0;
    QList<KeyCode> modifiers;
    unsigned int state = 0;
};

KeyStrokes keyStrokesFor(Connection& c, const KeyName& name, std::uint64_t flags) {
    Display* d = c.display();
    KeyStrokes strokes;
    {
        std::lock_guard lock(c.mutex());
        strokes.key = XKeysymToKeycode(d, name.symbol);
        if (!strokes.key) strokes.key = name.evdevFallback;
        // Command is the shortcut modifier: Control on this desktop.
        if (flags & (keyflag::Command | keyflag::Control)) {
            strokes.modifiers << XKeysymToKeycode(d, XK_Control_L);
            strokes.state |= ControlMask;
        }
        if (flags & keyflag::Shift) {
            strokes.modifiers << XKeysymToKeycode(d, XK_Shift_L);
            strokes.state |= ShiftMask;
        }
        if (flags & keyflag::Option) {
            strokes.modifiers << XKeysymToKeycode(d, XK_Alt_L);
            strokes.state |= Mod1Mask;
        }
    }
    strokes.modifiers.removeAll(KeyCode(0));
    return strokes;
}

// The key sent to `window` directly, for a program that could not be brought to the front.
bool sendToWindow(Connection& c, Window window, const KeyStrokes& strokes) {
    Display* d = c.display();
    std::lock_guard lock(c.mutex());
    c.syncAndCheckErrors();
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = d;
        event.xkey.window = window;
        event.xkey.root = c.root();
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
        event.xkey.state = strokes.state;
        event.xkey.keycode = strokes.key;
        event.xkey.same_screen = True;
        XSendEvent(d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    return c.syncAndCheckErrors();
}

// The key posted through the synthetic (XTest) keyboard, as the person's keyboard would type it.
void postThroughXTest(Connection& c, const KeyStrokes& strokes) {
    Display* d = c.display();
    std::lock_guard lock(c.mutex());
    for (KeyCode m : strokes.modifiers) XTestFakeKeyEvent(d, m, True, CurrentTime);
    XTestFakeKeyEvent(d, strokes.key, True, CurrentTime);
    XTestFakeKeyEvent(d, strokes.key, False, CurrentTime);
    for (auto it = strokes.modifiers.rbegin(); it != strokes.modifiers.rend(); ++it)
        XTestFakeKeyEvent(d, *it, False, CurrentTime);
    XSync(d, False);
}

// The two ledgers a post of ours is recorded in, opened before its events go and closed after them. The
// synthetic keyboard's: our events bracketed with exact readings of its clock, and the span recorded. The
// posting record, which the clipboard's watchers tell our key presses from the person's by (PersonsHand.h),
// in the server's own time as their events carry it: opened before the events go, so that a process that sees
// them before it is closed still knows them for ours, then closed.
class OwnPostingLedgers {
public:
    OwnPostingLedgers(Connection& c, bool haveXInput2)
        : c_(c), devices_(deviceCounters(c, haveXInput2, serverTime_, idleTime_)) {
        // Our events may come in the very millisecond the clock was read: the span begins one before.
        postingFrom_ = serverTimeNow(c_, serverTime_);
        if (postingFrom_ && *postingFrom_ > 0) --*postingFrom_;
        if (postingFrom_) appendToLedger(c_, {*postingFrom_, 0}, kOwnPostingProperty);
        before_ = readTimes(c_, devices_, serverTime_, idleTime_);
    }

    void close() {
        const auto after = readTimes(c_, devices_, serverTime_, idleTime_);
        if (before_ && after && before_->exact && after->exact) {
            const std::uint64_t from = syntheticKeyboardTime(devices_, *before_);
            const std::uint64_t to = syntheticKeyboardTime(devices_, *after);
            if (to > from) appendToLedger(c_, {from, to});
        }
        if (postingFrom_) {
            if (const auto postingTo = serverTimeNow(c_, serverTime_);
                postingTo && *postingTo > *postingFrom_)
                appendToLedger(c_, {*postingFrom_, *postingTo}, kOwnPostingProperty);
            readLedger(c_, kOwnPostingProperty);  // trims it
        }
    }

private:
    Connection& c_;
    XSyncCounter serverTime_ = None, idleTime_ = None;
    QList<DeviceCounter> devices_;
    std::optional<std::uint64_t> postingFrom_;
    std::optional<RawTimes> before_;
};

}  // namespace

bool X11KeyEvents::postKeyPress(std::uint16_t keyCode, std::uint64_t flags,
                                std::optional<std::int32_t> toProcess) {
    Connection* c = Connection::shared();
    if (!c || !keyNamed(keyCode) || !preflightPostEventAccess()) return false;

    // A key the user still holds (the end of a shortcut chord) would combine with ours, and applications
    // ignore a synthesised Ctrl+C while it lasts.
    waitUntilNoKeyIsDown(1.0);

    // Toolkits ignore key events sent to a window directly, so a process not in front is brought there
    // first; its window gets the keys directly only when that fails.
    const bool inFront =
        !toProcess || workspace_.frontmostProcess() == toProcess || workspace_.activate(*toProcess);

    // The copy and paste keys of the program that will receive them, asked once it is in front (what has
    // its focus can make it a terminal): Ctrl+Shift in terminals, Alt+W in Emacs, none in the xterm family.
    if (flags & keyflag::Command) {
        const auto chord = keyChordFor(workspace_.familyOf(toProcess), {keyCode, flags});
        if (!chord) return false;
        keyCode = chord->keyCode;
        flags = chord->flags;
    }
    const auto name = keyNamed(keyCode);
    if (!name) return false;
    const KeyStrokes strokes = keyStrokesFor(*c, *name, flags);

    if (!inFront) {
        const auto window = workspace_.windowOf(*toProcess);
        if (!window) return false;
        return sendToWindow(*c, *window, strokes);
    }

    OwnPostingLedgers ledgers(*c, state_->haveXInput2);
    postThroughXTest(*c, strokes);
    ledgers.close();
    {
        std::lock_guard lock(state_->mutex);
        state_->lastReading.reset();
    }
    return true;
}

}  // namespace quenmar::platform
