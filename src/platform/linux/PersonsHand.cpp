#include "platform/linux/PersonsHand.h"

#include "platform/linux/OwnInputLedger.h"

#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace quenmar::platform::x11 {

XClient clientOfWindow(Display* display, Window window) {
    XClient client;
    if (window == None) return client;
    int events = 0, errors = 0, major = 0, minor = 0;
    if (!XResQueryExtension(display, &events, &errors) || !XResQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 2))
        return client;
    XResClientIdSpec spec{window, XRES_CLIENT_ID_XID_MASK | XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) != Success) return client;
    for (long i = 0; i < count; ++i) {
        if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_PID) {
            client.pid = XResGetClientPid(&values[i]) > 0 ? int(XResGetClientPid(&values[i])) : 0;
        } else if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_XID) {
            client.base = values[i].spec.client;
        }
    }
    XResClientIdsDestroy(count, values);
    return client;
}

namespace {

// Whether `pid` is `ancestor` or was started by it, however far down (a command typed in a terminal, a
// helper a program runs), as this process's /proc tells.
bool startedBy(int pid, int ancestor) {
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        if (pid == ancestor) return true;
        const std::string path = "/proc/" + std::to_string(pid) + "/stat";
        std::FILE* stat = std::fopen(path.c_str(), "r");
        if (!stat) return false;
        char line[512] = {};
        const std::size_t read = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ')' ends it.
        const char* end = std::strrchr(line, ')');
        int parent = 0;
        if (!read || !end || std::sscanf(end + 1, " %*c %d", &parent) != 1) return false;
        pid = parent;
    }
    return false;
}

}  // namespace

bool sameProgram(const XClient& pressed, const XClient& owner) {
    if (pressed.base && owner.base && pressed.base == owner.base) return true;
    if (pressed.pid && owner.pid) return startedBy(owner.pid, pressed.pid);
    // Only one side's process is known, or neither: the clients alone tell, where both are known.
    if (pressed.base && owner.base) return false;
    return true;
}

bool PersonsHand::listen(Display* display) {
    display_ = display;
    int event = 0, error = 0, opcode = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
    // Raw events reach every client that asks on the root window from 2.1 on.
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    if (XISelectEvents(display, DefaultRootWindow(display), &mask, 1) != Success) return false;
    ledger_ = XInternAtom(display, kOwnPostingProperty, False);
    opcode_ = opcode;
    return true;
}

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
    return platform::postedByUs(time, decodeOwnInputSpans(words));
}

Window PersonsHand::destination(bool key) {
    if (key) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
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
    return at == DefaultRootWindow(display_) ? None : at;
}

std::optional<XClient> PersonsHand::press(XEvent& event, unsigned long* time) {
    if (!opcode_ || event.type != GenericEvent || event.xcookie.extension != opcode_) return std::nullopt;
    if (!XGetEventData(display_, &event.xcookie)) return std::nullopt;
    std::optional<XClient> reached;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    const bool key = event.xcookie.evtype == XI_RawKeyPress;
    const bool click = event.xcookie.evtype == XI_RawButtonPress && (raw->detail < 4 || raw->detail > 7);
    if ((key || click) && !(fromSyntheticDevice(raw->sourceid) && postedByUs(raw->time))) {
        const Window window = destination(key);
        reached = window == None ? XClient{} : clientOfWindow(display_, window);
        if (time) *time = raw->time;
    }
    XFreeEventData(display_, &event.xcookie);
    return reached;
}

}  // namespace quenmar::platform::x11
