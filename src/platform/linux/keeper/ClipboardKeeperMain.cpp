// quenmar-clipboard-keeper: keeps serving clipboard contents after the program that put them there ended
// (see ClipboardKeeper.h). Started by that program with the exiting owner's window as its argument and the
// contents on its standard input; ends when someone else takes the clipboard or the X session ends. Where
// it is handed later contents too (a rewrite a busy program may still paste, then the person's own
// clipboard), it serves the first until their time is up and then, unless someone copied meanwhile, puts
// the later ones in their place.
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
    auto handOver = decodeKeeperHandOver(readAll(0));
    if (!handOver || handOver->now.empty()) return 0;
    // Counted from when the contents came: the program that sent them has measured up to its sending.
    const double laterAt = handOver->later ? monotonicMs() + double(handOver->later->afterMs) : 0;

    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(connectionLost);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    // The contents are the clipboard's only while their owner is the exiting program or, once it has gone,
    // nobody; otherwise someone copied something newer meanwhile.
    const Window owner = XGetSelectionOwner(d, clipboard);
    if (owner != None && owner != exitingOwner) return 0;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window w = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                   CopyFromParent, CWEventMask, &attributes);
    SelectionServer server(d, w, clipboard);
    const bool owned = server.own(serverTime(d, w), std::move(handOver->now), {});
    handOver->now = {};
    closeInput();
    if (!owned) return 0;

    while (true) {
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            server.handle(event);
        }
        const bool transferring = server.transferring();
        // An incremental transfer that started before someone else took the clipboard is finished first.
        if (!server.owns() && !transferring) return 0;
        if (handOver->later && server.owns() && monotonicMs() >= laterAt) {
            // Their time is up: the later contents take the place of the first, unless someone copied just
            // now (the round trip reads their taking first).
            XSync(d, False);
            if (XPending(d) > 0) continue;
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
