// quenmar-clipboard-keeper: keeps serving clipboard contents after the program that put them there ended
// (see ClipboardKeeper.h). Started by that program with the exiting owner's window as its argument and the
// contents on its standard input; ends when someone else takes the clipboard or the X session ends. Where
// it is handed later contents too (a rewrite a busy program may still paste, then the person's own
// clipboard), it serves the first until their time is up and then, unless someone copied meanwhile, puts
// the later ones in their place. A clipboard manager that took the first contents over (the window named as
// the second argument, or anyone later) and still offers exactly their text has copied nothing of its own:
// the later contents take its place too.
#include "platform/linux/ClipboardContents.h"
#include "platform/linux/X11SelectionServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

using namespace quenmar::platform::x11;

namespace {

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}
int connectionLost(Display*) {
    _exit(0);
}

std::string readAll(int fd) {
    std::string all;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            all.append(buffer, std::size_t(n));
        } else if (n == 0 || errno != EINTR) {
            return all;
        }
    }
}

// Tells the program that started us that we are done with the hand-over, whatever its outcome.
void closeInput() {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != 0) {
        ::dup2(null, 0);
        ::close(null);
    }
}

double monotonicMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The plain text of the first contents, which a clipboard manager's copy of them offers unchanged.
std::optional<Bytes> textOf(const ClipboardContents& contents) {
    for (const auto& [type, bytes] : contents.data) {
        if (type == kUtf8TextType || type == kPlainTextType) return bytes;
    }
    return std::nullopt;
}

// Whether the clipboard's owner now offers something else than `text` as its plain text. Only a whole
// answer other than `text` is; an owner that does not answer within a second, or answers in pieces, has
// not been seen to copy anything of its own.
bool offersOtherText(Display* d, Window w, Atom clipboard, const Bytes& text) {
    if (XGetSelectionOwner(d, clipboard) == None) return false;  // whoever held the copy went away
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom property = XInternAtom(d, "_QUENMAR_KEEPER_LOOK", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    XDeleteProperty(d, w, property);
    XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
    XFlush(d);
    const double until = monotonicMs() + 1000;
    XEvent event;
    while (!XCheckTypedWindowEvent(d, w, SelectionNotify, &event)) {
        const double left = until - monotonicMs();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, int(std::ceil(left)));
        XSync(d, False);
    }
    if (event.xselection.property == None) return true;  // it offers no text: not the rewrite
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const long longest = long(text.size() / 4 + 2);
    bool other = false;
    if (XGetWindowProperty(d, w, property, 0, longest, True, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        type != incr) {
        other =
            format != 8 || after > 0 || !data || !std::equal(text.begin(), text.end(), data, data + items);
    }
    if (data) XFree(data);
    return other;
}

Time serverTime(Display* d, Window w) {
    XChangeProperty(d, w, XInternAtom(d, "_QUENMAR_CLIPBOARD_TIME", False), XA_STRING, 8, PropModeAppend,
                    nullptr, 0);
    XEvent event;
    XWindowEvent(d, w, PropertyChangeMask, &event);
    return event.xproperty.time;
}

}  // namespace

int main(int argc, char** argv) {
    // Nobody's child: the starting program waits for this first process only.
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child > 0) _exit(0);

    const Window exitingOwner = argc > 1 ? Window(std::strtoul(argv[1], nullptr, 10)) : None;
    const Window standIn = argc > 2 ? Window(std::strtoul(argv[2], nullptr, 10)) : None;
    auto handOver = decodeKeeperHandOver(readAll(0));
    if (!handOver || handOver->now.empty()) return 0;
    const std::optional<Bytes> firstText = textOf(handOver->now);
    // Counted from when the contents came: the program that sent them has measured up to its sending.
    const double laterAt = handOver->later ? monotonicMs() + double(handOver->later->afterMs) : 0;

    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(connectionLost);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    // The contents are the clipboard's only while their owner is the exiting program or, once it has gone,
    // nobody; otherwise someone copied something newer meanwhile.
    // A clipboard manager holding the first contents for the exiting program (it takes every new copy over)
    // keeps serving them; what comes later still takes its place.
    const Window owner = XGetSelectionOwner(d, clipboard);
    const bool managerHolds = owner != None && owner == standIn && handOver->later && firstText;
    if (owner != None && owner != exitingOwner && !managerHolds) return 0;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window w = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                   CopyFromParent, CWEventMask, &attributes);
    SelectionServer server(d, w, clipboard);
    const bool owned = !managerHolds && server.own(serverTime(d, w), std::move(handOver->now), {});
    handOver->now = {};
    closeInput();
    if (!owned && !managerHolds) return 0;

    // The last other owner whose offer was looked at, and found to be a copy of the first contents.
    Window lookedAt = managerHolds ? owner : None;
    while (true) {
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            server.handle(event);
        }
        const bool transferring = server.transferring();
        // An incremental transfer that started before someone else took the clipboard is finished first.
        // Later contents wait for their time wherever a copy of the first may still stand.
        // Someone's own copy ends the wait at once; a copy of the first contents (a clipboard manager's) is
        // looked at once per owner.
        if (!server.owns() && !transferring) {
            if (!handOver->later || !firstText) return 0;
            const Window holder = XGetSelectionOwner(d, clipboard);
            if (holder != lookedAt) {
                if (offersOtherText(d, w, clipboard, *firstText)) return 0;
                lookedAt = holder;
            }
        }
        if (handOver->later && monotonicMs() >= laterAt) {
            // Their time is up: the later contents take the place of the first, unless someone copied just
            // now (the round trip reads their taking first). A copy of the first by someone else (a clipboard
            // manager's) is the first still; anything else is someone's own copy, and stays.
            XSync(d, False);
            if (XPending(d) > 0) continue;
            if (!server.owns() && (!firstText || offersOtherText(d, w, clipboard, *firstText))) {
                handOver->later.reset();
                continue;
            }
            ClipboardContents later = std::move(handOver->later->contents);
            handOver->later.reset();
            // Nothing to put back: the clipboard is left to nobody.
            if (later.empty()) {
                XSetSelectionOwner(d, clipboard, None, serverTime(d, w));
                XSync(d, False);
                if (!transferring) return 0;
            } else {
                server.own(serverTime(d, w), std::move(later), {});
            }
            XSync(d, False);
            continue;
        }
        // Flushing a transfer's chunk may have read the reader's next request already: no waiting for it.
        if (XEventsQueued(d, QueuedAlready) > 0) continue;
        int timeout = transferring ? 1000 : -1;
        if (handOver->later) {
            const int left = int(std::ceil(std::max(0.0, laterAt - monotonicMs())));
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, timeout);
    }
}
