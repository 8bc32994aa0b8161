#include "platform/linux/ClipboardKeeper.h"

#include "platform/linux/X11Display.h"

#include <X11/Xatom.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quenmar::platform {
namespace {

struct Offer {
    std::string target;  // atom name
    std::string type;    // property type atom name
    std::vector<unsigned char> bytes;
};

std::vector<Offer> offersFor(const QList<QPair<QString, QByteArray>>& contents) {
    std::vector<Offer> offers;
    auto add = [&](const std::string& target, const std::string& type, const QByteArray& bytes) {
        for (const Offer& o : offers) {
            if (o.target == target) return;
        }
        offers.push_back({target, type, std::vector<unsigned char>(bytes.begin(), bytes.end())});
    };
    for (const auto& [type, bytes] : contents) {
        const std::string name = type.toStdString();
        if (type == QLatin1String("text/plain") || type == QLatin1String("text/plain;charset=utf-8")) {
            add("UTF8_STRING", "UTF8_STRING", bytes);
            add("text/plain;charset=utf-8", "text/plain;charset=utf-8", bytes);
            add("text/plain", "text/plain", bytes);
            bool ascii = true;
            for (char ch : bytes) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
            if (ascii) {
                add("STRING", "STRING", bytes);
                add("TEXT", "STRING", bytes);
            }
        } else {
            add(name, name, bytes);
        }
    }
    return offers;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }
int connectionLost(Display*) { _exit(0); }

Time serverTime(Display* d, Window w) {
    const Atom stamp = XInternAtom(d, "_QUENMAR_KEEPER_TIME", False);
    XChangeProperty(d, w, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(d, w, PropertyChangeMask, &event);
    return event.xproperty.time;
}

[[noreturn]] void serve(const std::vector<Offer>& offers, Window exitingOwner, bool replaceOwner) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) _exit(0);
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(connectionLost);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    if (!replaceOwner) {
        // The server drops the exiting process's window when it notices the closed connection.
        for (int i = 0; i < 200 && exitingOwner != None && XGetSelectionOwner(d, clipboard) == exitingOwner; ++i) {
            usleep(10000);
        }
        if (XGetSelectionOwner(d, clipboard) != None) _exit(0);
    } else if (XGetSelectionOwner(d, clipboard) != exitingOwner) {
        _exit(0);
    }
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    const Time owned = serverTime(d, w);
    XSetSelectionOwner(d, clipboard, w, owned);
    if (XGetSelectionOwner(d, clipboard) != w) _exit(0);

    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom timestamp = XInternAtom(d, "TIMESTAMP", False);
    // Larger contents would need the incremental transfer protocol; they are not offered.
    const long maxBytes = (XExtendedMaxRequestSize(d) ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d)) * 4 - 1024;
    std::vector<std::pair<Atom, const Offer*>> served;
    for (const Offer& o : offers) {
        if (static_cast<long>(o.bytes.size()) <= maxBytes) served.emplace_back(XInternAtom(d, o.target.c_str(), False), &o);
    }

    while (true) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == SelectionClear && event.xselectionclear.selection == clipboard) _exit(0);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        const Atom property = request.property != None ? request.property : request.target;
        if (request.selection == clipboard && (request.time == CurrentTime || request.time >= owned)) {
            if (request.target == targets) {
                std::vector<long> atoms = {static_cast<long>(targets), static_cast<long>(timestamp)};
                for (const auto& s : served) atoms.push_back(static_cast<long>(s.first));
                XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
                reply.property = property;
            } else if (request.target == timestamp) {
                const long t = static_cast<long>(owned);
                XChangeProperty(d, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&t), 1);
                reply.property = property;
            } else {
                for (const auto& s : served) {
                    if (s.first != request.target) continue;
                    const Atom type = XInternAtom(d, s.second->type.c_str(), False);
                    XChangeProperty(d, request.requestor, property, type, 8, PropModeReplace, s.second->bytes.data(),
                                    static_cast<int>(s.second->bytes.size()));
                    reply.property = property;
                    break;
                }
            }
        }
        XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    }
}

}  // namespace

unsigned long clipboardOwner() {
    x11::Connection* c = x11::Connection::shared();
    if (!c) return 0;
    std::lock_guard lock(c->mutex());
    return XGetSelectionOwner(c->display(), c->atom("CLIPBOARD"));
}

bool clipboardManagerRuns() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const bool runs = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD_MANAGER", False)) != None;
    XCloseDisplay(d);
    return runs;
}

void keepClipboardAfterExit(const QList<QPair<QString, QByteArray>>& contents, unsigned long exitingOwner,
                            bool replaceOwner) {
    const std::vector<Offer> offers = offersFor(contents);
    if (offers.empty()) return;
    const pid_t child = fork();
    if (child < 0) return;
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return;
    }
    // The intermediate child exits at once so that the keeper is nobody's child to wait for.
    if (fork() != 0) _exit(0);
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    // Keep no descriptor of the exiting process open (pipes its caller waits on, sockets, files), however
    // high it is numbered, nor its working directory (which would keep a removable disk busy).
    if (close_range(3, ~0U, 0) != 0) {
        const long limit = sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < (limit > 0 ? limit : 65536); ++fd) close(static_cast<int>(fd));
    }
    if (chdir("/") != 0) _exit(0);
    serve(offers, static_cast<Window>(exitingOwner), replaceOwner);
}

}  // namespace quenmar::platform
