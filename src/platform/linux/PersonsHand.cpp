/*
 * Turns XInput 2 raw events into the X client that a key press or click reached. listen() has to
 * succeed first: it selects the events and fills the atoms, modifier keycodes and resource mask
 * the other methods read. press() and anyPress() both run through handle(), which tracks held
 * keys, drops events we posted, finds the destination window and asks clientOfWindow() who made
 * it. sameProgram() then compares two such clients by resource base or process ancestry. Focus,
 * pointer and menus are queried live, so an answer describes the moment of handling, not of the
 * press.
 */
#include "platform/linux/PersonsHand.h"

#include "platform/linux/CopyGestures.h"
#include "platform/linux/OwnInputLedger.h"

#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace quenmar::platform::x11 {

namespace {

// Client ids can be queried from X-Resource 1.2 on: 1.1 is refused, 1.2 and 2.0 pass.
bool hasClientIds(Display* display) {
    int events = 0, errors = 0, major = 0, minor = 0;
    return XResQueryExtension(display, &events, &errors) && XResQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 2));
}

// The process a window names (_NET_WM_PID), or the first window it lies in that names one: toolkits name
// their top-level windows, and the keyboard's focus may be on a window inside one.
int processNamedAround(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Window root = DefaultRootWindow(display);
    // The climb ends at the root, which belongs to no program, and after 32 levels at the latest,
    // so it stays bounded even if windows are reparented meanwhile.
    for (int depth = 0; depth < 32 && window != None && window != root; ++depth) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        int pid = 0;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && format == 32 && items == 1) {
            // Xlib returns format 32 items as unsigned long, eight bytes wide on 64-bit systems,
            // so the data must not be read as 32-bit integers. The range check keeps the value
            // positive once it is an int.
            const unsigned long value = *reinterpret_cast<unsigned long*>(data);
            if (value > 0 && value <= 0x7fffffff) pid = int(value);
        }
        if (data) XFree(data);
        if (pid) return pid;
        Window parent = None, up = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &up, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        window = parent;
    }
    return 0;
}

// Whether `pid` is `ancestor` or was started by it, however far down (a command typed in a terminal, a
// helper a program runs), as this process's /proc tells.
bool startedBy(int pid, int ancestor) {
    // Climbs from child to parent: with terminal 100, shell 200 and command 300, startedBy(300,
    // 100) goes 300, 200, 100 and succeeds. Once a parent in between has exited, the kernel gives
    // its child a new parent and the link is lost.
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        if (pid == ancestor) return true;
        const std::string path = "/proc/" + std::to_string(pid) + "/stat";
        std::FILE* stat = std::fopen(path.c_str(), "r");
        if (!stat) return false;
        // Zeroed, and read one byte short, so the text is terminated for strrchr and sscanf.
        char line[512] = {};
        const std::size_t read = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ')' ends it.
        const char* end = std::strrchr(line, ')');
        int parent = 0;
        // For "300 (my (x)) S 200 ..." the text after the last parenthesis is " S 200 ...": the
        // state letter is skipped and 200 read as the parent.
        if (!read || !end || std::sscanf(end + 1, " %*c %d", &parent) != 1) return false;
        pid = parent;
    }
    return false;
}

}  // namespace

XClient clientOfWindow(Display* display, Window window) {
    XClient client;
    if (window == None) return client;
    if (hasClientIds(display)) {
        // One request asks for both ids; the reply lists them as separate values in no assumed
        // order, so each is sorted by its type below.
        XResClientIdSpec spec{window, XRES_CLIENT_ID_XID_MASK | XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue* values = nullptr;
        if (XResQueryClientIds(display, 1, &spec, &count, &values) == Success) {
            for (long i = 0; i < count; ++i) {
                if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_PID) {
                    client.pid = XResGetClientPid(&values[i]) > 0 ? int(XResGetClientPid(&values[i])) : 0;
                } else if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_XID) {
                    client.base = values[i].spec.client;
                }
            }
            XResClientIdsDestroy(count, values);
        }
    }
    // Also reached when the server answered but knew no process; a base found above is kept.
    if (!client.pid) client.pid = processNamedAround(display, window);
    return client;
}

// Zero means unknown and matches nothing, not even another zero. The ancestry test runs one way:
// the owner may descend from the pressed program, but a press in a child does not count for its
// parent.
bool sameProgram(const XClient& pressed, const XClient& owner) {
    if (pressed.base && owner.base && pressed.base == owner.base) return true;
    if (pressed.pid && owner.pid) return startedBy(owner.pid, pressed.pid);
    return false;
}

bool PersonsHand::listen(Display* display) {
    display_ = display;
    int event = 0, error = 0, opcode = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
    // Raw events reach every client that asks on the root window from 2.1 on.
    int major = 2, minor = 2;
    // The call sends the version we want and overwrites it with the one the server grants, so the
    // comparison looks at the server's answer: 2.0 fails, 2.1 passes.
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    // Selecting master devices reports each press once; asking for all devices would report it for
    // the physical device as well. The physical or XTest device is still known from the event's
    // sourceid.
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    if (XISelectEvents(display, DefaultRootWindow(display), &mask, 1) != Success) return false;
    // Created if missing, so that a record first written after this call is still found under the
    // same atom.
    ledger_ = XInternAtom(display, kOwnPostingProperty, False);
    const char* names[] = {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_MENU",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"};
    Atom atoms[std::size(names)];
    XInternAtoms(display, const_cast<char**>(names), int(std::size(names)), False, atoms);
    windowType_ = atoms[0];
    menuTypes_.assign(atoms + 1, atoms + std::size(names));
    // The modifier keys, by the rows of the modifier map: Shift, Control and Mod1 (Alt).
    if (XModifierKeymap* modifiers = XGetModifierMapping(display)) {
        const auto row = [&](int index, std::vector<int>& keys) {
            for (int k = 0; k < modifiers->max_keypermod; ++k) {
                // Each row is max_keypermod entries wide, padded with zeros. With four keys per
                // modifier, Control (row 2) takes entries 8 to 11.
                if (const int code = modifiers->modifiermap[index * modifiers->max_keypermod + k])
                    keys.push_back(code);
            }
        };
        row(ShiftMapIndex, shiftKeys_);
        row(ControlMapIndex, controlKeys_);
        row(Mod1MapIndex, altKeys_);
        XFreeModifiermap(modifiers);
    }
    if (hasClientIds(display)) {
        int count = 0;
        XResClient* clients = nullptr;
        // One client's mask is used for all of them, as the server splits resource numbers the
        // same way for each.
        if (XResQueryClients(display, &count, &clients) && clients && count > 0)
            resourceMask_ = clients[0].resource_mask;
        if (clients) XFree(clients);
    }
    // Set last, because listening() and handle() take a nonzero opcode as the sign that setup
    // succeeded.
    opcode_ = opcode;
    return true;
}

// Answers from the cached lists while the device is known. One that is still missing after the
// reread counts as not synthetic, and the list is read again at its next event.
bool PersonsHand::fromSyntheticDevice(int device) {
    if (std::find(knownDevices_.cbegin(), knownDevices_.cend(), device) == knownDevices_.cend()) {
        // A device not seen before (one plugged in since): the list is read again.
        knownDevices_.clear();
        syntheticDevices_.clear();
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
        for (int i = 0; devices && i < count; ++i) {
            knownDevices_.push_back(devices[i].deviceid);
            // The XTest devices of the core pointer and keyboard: every program's synthesised input.
            if (devices[i].name && std::strstr(devices[i].name, "XTEST"))
                syntheticDevices_.push_back(devices[i].deviceid);
        }
        if (devices) XIFreeDeviceInfo(devices);
    }
    return std::find(syntheticDevices_.cbegin(), syntheticDevices_.cend(), device) !=
           syntheticDevices_.cend();
}

// Read afresh for each event, since other processes add and close entries. The limit of 1024 words
// holds 256 spans. If the property is absent or unreadable, no span is found and the event counts
// as the person's.
bool PersonsHand::postedByUs(unsigned long time) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::uint32_t> words;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), ledger_, 0, 1024, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        words.assign(values, values + items);
    }
    if (data) XFree(data);
    // The namespace is spelled out because the plain name would find this one-argument member
    // instead.
    return platform::postedByUs(time, decodeOwnInputSpans(words));
}

// Collects the symbols of every group and shift level of the key, leaving out empty slots. The
// modifiers held are not applied here; handle() passes them on separately.
std::vector<unsigned long> PersonsHand::symbolsOf(int keycode) {
    std::vector<unsigned long> symbols;
    int perKey = 0;
    KeySym* keysyms = XGetKeyboardMapping(display_, KeyCode(keycode), 1, &perKey);
    for (int i = 0; keysyms && i < perKey; ++i) {
        if (keysyms[i] != NoSymbol) symbols.push_back(keysyms[i]);
    }
    if (keysyms) XFree(keysyms);
    return symbols;
}

bool PersonsHand::isMenu(Window topLevel) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, topLevel, &attributes)) return false;
    // Menus bypass the window manager, so managed or hidden windows are ruled out before the type
    // property is fetched.
    if (!attributes.override_redirect || attributes.map_state != IsViewable) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> types;
    if (XGetWindowProperty(display_, topLevel, windowType_, 0, 16, False, XA_ATOM, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        types.assign(values, values + items);
    }
    if (data) XFree(data);
    return isMenuWindow(true, true, types, menuTypes_);
}

bool PersonsHand::showsMenu(const XClient& client) {
    // Its top-level windows are numbered within its client's resources: only those are looked at.
    if (!client.base || !resourceMask_) return false;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned int i = 0; i < count && !shown; ++i) {
        // Clearing the client's own bits leaves its base: with mask 0x1fffff, window 0x3a00007
        // gives 0x3a00000. Looking at the root's children is enough, as override-redirect windows
        // are not put into a window manager's frame.
        if ((children[i] & ~resourceMask_) == client.base) shown = isMenu(children[i]);
    }
    if (children) XFree(children);
    return shown;
}

std::optional<Window> PersonsHand::menuAround(Window window) {
    // The top-level window it lies in: the root's child on the way down to it.
    const Window root = DefaultRootWindow(display_);
    Window topLevel = window;
    for (int depth = 0; depth < 32 && topLevel != None; ++depth) {
        Window up = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, topLevel, &up, &parent, &children, &count)) return std::nullopt;
        if (children) XFree(children);
        if (parent == root) break;
        topLevel = parent;
    }
    // The root itself has no parent, so starting from it ends here with None.
    if (topLevel == None || !isMenu(topLevel)) return std::nullopt;
    return topLevel;
}

Window PersonsHand::destination(bool key) {
    if (key) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        // With no focus window, or focus that follows the pointer, the key is taken to go where a
        // click would.
        if (focus != None && focus != PointerRoot) return focus;
    }
    // The deepest window under the pointer: past a window manager's frame, the program's own.
    Window at = DefaultRootWindow(display_);
    for (int depth = 0; depth < 32; ++depth) {
        Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        if (!XQueryPointer(display_, at, &root, &child, &rootX, &rootY, &x, &y, &buttons) || child == None)
            break;
        at = child;
    }
    // Still at the root means the pointer is over no window, or on another screen.
    return at == DefaultRootWindow(display_) ? None : at;
}

// An event's data can be claimed once, so an event given to this method yields nothing if it is
// then given to anyPress(), and the reverse.
std::optional<XClient> PersonsHand::press(XEvent& event) {
    return handle(event, true, nullptr);
}

std::optional<XClient> PersonsHand::anyPress(XEvent& event, unsigned long* time) {
    return handle(event, false, time);
}

std::optional<XClient> PersonsHand::handle(XEvent& event, bool copiesOnly, unsigned long* time) {
    if (!opcode_ || event.type != GenericEvent || event.xcookie.extension != opcode_) return std::nullopt;
    // From here on the event data is ours to free: the cases below leave with break, never return,
    // so that XFreeEventData is reached.
    if (!XGetEventData(display_, &event.xcookie)) return std::nullopt;
    std::optional<XClient> reached;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    const int code = raw->detail;
    const auto held = [&](const std::vector<int>& keys) {
        return std::any_of(keys.cbegin(), keys.cend(), [&](int k) { return k >= 0 && k < 256 && down_[k]; });
    };
    switch (event.xcookie.evtype) {
        case XI_RawKeyRelease:
            // Releases are applied whatever device they come from, matching the presses below. The
            // range check matters because the bitset throws on a position past 255.
            if (code >= 0 && code < 256) down_.reset(std::size_t(code));
            break;
        case XI_RawKeyPress: {
            // Taken before the new key is marked as down, so a key never counts as its own
            // modifier.
            const HeldModifiers modifiers{held(controlKeys_), held(shiftKeys_), held(altKeys_)};
            const bool modifier =
                std::find(controlKeys_.cbegin(), controlKeys_.cend(), code) != controlKeys_.cend() ||
                std::find(shiftKeys_.cbegin(), shiftKeys_.cend(), code) != shiftKeys_.cend() ||
                std::find(altKeys_.cbegin(), altKeys_.cend(), code) != altKeys_.cend();
            if (code >= 0 && code < 256) down_.set(std::size_t(code));
            // Both conditions are needed: synthetic input from other programs, and real keys
            // struck while we post, still count as the person's.
            if (fromSyntheticDevice(raw->sourceid) && postedByUs(raw->time)) break;
            if (!copiesOnly) {
                const Window window = destination(true);
                // An empty client still reports that a press happened, unlike nullopt.
                reached = window == None ? XClient{} : clientOfWindow(display_, window);
                break;
            }
            // Checked after the anyPress() branch, so a lone Shift counts as a press there but
            // never as a copy.
            if (modifier) break;
            const std::vector<unsigned long> symbols = symbolsOf(code);
            const bool copyKey = keyMayCopy(symbols, modifiers, false);
            // A key that only chooses a menu's item copies where the program shows a menu now.
            if (!copyKey && !keyMayCopy(symbols, modifiers, true)) break;
            const Window window = destination(true);
            if (window == None) break;
            const XClient client = clientOfWindow(display_, window);
            // showsMenu() walks the root's children, so it is asked last and just for keys that
            // need a menu. A client with neither base nor process is dropped, as sameProgram()
            // could not match it.
            if ((client.base || client.pid) && (copyKey || showsMenu(client))) reached = client;
            break;
        }
        case XI_RawButtonPress: {
            // Wheel turns are not presses; a click copies only on a menu's item.
            if ((raw->detail >= 4 && raw->detail <= 7) ||
                (fromSyntheticDevice(raw->sourceid) && postedByUs(raw->time)))
                break;
            const Window window = destination(false);
            if (!copiesOnly) {
                reached = window == None ? XClient{} : clientOfWindow(display_, window);
                break;
            }
            if (window == None) break;
            if (const auto menu = menuAround(window)) {
                // The menu's top-level window is asked, not the inner window that was hit.
                const XClient client = clientOfWindow(display_, *menu);
                if (client.base || client.pid) reached = client;
            }
            break;
        }
        default:
            break;
    }
    // Must come before the data is freed, since raw points into it. Without a press the caller's
    // variable is left untouched.
    if (reached && time) *time = raw->time;
    XFreeEventData(display_, &event.xcookie);
    return reached;
}

}  // namespace quenmar::platform::x11
