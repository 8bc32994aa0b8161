#include "platform/linux/X11Workspace.h"

#include "platform/linux/AccessibleRoles.h"
#include "platform/linux/ApplicationFamilies.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/ProcessNamespaces.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace quenmar::platform {
namespace {

using x11::Connection;

std::optional<std::int32_t> windowPid(Connection& c, Window w) {
    auto pid = c.cardinals(w, c.atom("_NET_WM_PID"));
    if (!pid || pid->isEmpty() || (*pid)[0] == 0) return std::nullopt;
    return static_cast<std::int32_t>((*pid)[0]);
}

// The process of a top-level client window: the one it names (_NET_WM_PID), else, for a window that names
// none (Tk, Motif, Xaw and Java programs), the X client that made it, known through the X-Resource
// extension for local clients; only a client window (one with a WM_CLASS) is taken by its maker, so that a
// window manager's frame is never taken for its client's program.
std::optional<std::int32_t> windowProcess(Connection& c, Window w) {
    if (auto pid = windowPid(c, w)) return pid;
    if (!c.bytes(w, XA_WM_CLASS)) return std::nullopt;
    std::lock_guard lock(c.mutex());
    return clientProcessOfWindow(c.display(), w);
}

bool isViewable(Connection& c, Window w) {
    std::lock_guard lock(c.mutex());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(c.display(), w, &attributes)) return false;
    return attributes.map_state == IsViewable && !attributes.override_redirect;
}

QList<Window> childrenOf(Connection& c, Window w) {
    std::lock_guard lock(c.mutex());
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    QList<Window> result;
    if (XQueryTree(c.display(), w, &root, &parent, &children, &count)) {
        result = QList<Window>(children, children + count);
    }
    if (children) XFree(children);
    return result;
}

std::optional<Window> parentOf(Connection& c, Window w) {
    std::lock_guard lock(c.mutex());
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(c.display(), w, &root, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    return parent;
}

// Whether a running window manager keeps `hint` current. What a window manager writes on the root window
// (the hints it supports, the active window, its client list) stays there after it is gone; the window it
// names in _NET_SUPPORTING_WM_CHECK is its own, goes with it, and names itself back while it lives.
bool windowManagerSupports(Connection& c, const char* hint) {
    const Atom check = c.atom("_NET_SUPPORTING_WM_CHECK");
    const auto named = c.cardinals(c.root(), check);
    if (!named || named->isEmpty() || (*named)[0] == 0) return false;
    const auto self = c.cardinals(static_cast<Window>((*named)[0]), check);
    if (!self || self->isEmpty() || (*self)[0] != (*named)[0]) return false;
    auto supported = c.cardinals(c.root(), c.atom("_NET_SUPPORTED"));
    return supported && supported->contains(c.atom(hint));
}

// The top-level client window holding `w` (which may be a child the toolkit focused): the nearest that names
// its process, else the nearest with a WM_CLASS (a toolkit that names no process still names its class).
std::optional<Window> clientWindowOf(Connection& c, Window w) {
    std::optional<Window> classed;
    for (int depth = 0; w && w != c.root() && depth < 16; ++depth) {
        if (windowPid(c, w)) return w;
        if (!classed && c.bytes(w, XA_WM_CLASS)) classed = w;
        auto parent = parentOf(c, w);
        if (!parent) break;
        w = *parent;
    }
    return classed;
}

std::optional<Window> frontWindow(Connection& c) {
    // Only a running window manager that keeps the active window current is asked for it: without one, a
    // value left behind (by a window manager that went away, or a program that set it) would name a window
    // long since behind, and the input focus tells the front window.
    auto active = windowManagerSupports(c, "_NET_ACTIVE_WINDOW")
                      ? c.cardinals(c.root(), c.atom("_NET_ACTIVE_WINDOW"))
                      : std::nullopt;
    if (active && !active->isEmpty() && (*active)[0] != 0) {
        if (auto client = clientWindowOf(c, static_cast<Window>((*active)[0]))) return client;
    }
    Window focus = None;
    int revert = 0;
    {
        std::lock_guard lock(c.mutex());
        XGetInputFocus(c.display(), &focus, &revert);
    }
    if (focus == None || focus == PointerRoot) return std::nullopt;
    return clientWindowOf(c, focus);
}

// Viewable top-level windows of `pid`: from the client list of the window manager that runs, else from the
// window tree (top-level windows and, under a reparenting window manager, their children); a list left
// behind by a window manager that went away names none of the windows made since.
QList<Window> windowsOf(Connection& c, std::int32_t pid) {
    QList<Window> candidates;
    std::optional<QList<unsigned long>> list;
    if (windowManagerSupports(c, "_NET_CLIENT_LIST"))
        list = c.cardinals(c.root(), c.atom("_NET_CLIENT_LIST"));
    if (list && !list->isEmpty()) {
        for (unsigned long w : *list) candidates << static_cast<Window>(w);
    } else {
        for (Window top : childrenOf(c, c.root())) {
            candidates << top;
            if (!windowPid(c, top)) candidates << childrenOf(c, top);
        }
    }
    QList<Window> viewable, hidden;
    for (Window w : candidates) {
        if (windowProcess(c, w) != pid) continue;
        if (isViewable(c, w))
            viewable << w;
        else if (c.bytes(w, XA_WM_CLASS))
            hidden << w;  // e.g. minimised; a group leader has no class
    }
    return viewable + hidden;
}

QStringList wmClass(Connection& c, Window w) {
    auto raw = c.bytes(w, XA_WM_CLASS);
    if (!raw) return {};
    QStringList parts;
    for (const QByteArray& part : raw->split('\0')) {
        if (!part.isEmpty()) parts << QString::fromUtf8(part);
    }
    return parts;  // instance, class
}

// The module a Python interpreter runs as its program (python3 -m idlelib), from its command line.
std::optional<QString> pythonModule(std::int32_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList arguments;
    // Read whole, as every /proc file is: it tells no size. Each argument ends in a zero byte.
    for (const QByteArray& argument : file.readAll().split('\0')) arguments << QString::fromUtf8(argument);
    if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
    if (arguments.size() < 2) return std::nullopt;
    return moduleRunByPython(arguments.mid(1));
}

// The names of a process's program: its executable's base name, and the name the process runs under (a
// script's name where the executable is its interpreter, or the module a Python interpreter runs).
QStringList executableNames(std::int32_t pid) {
    QStringList names;
    QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);  // replaced by an update since it started
    if (!exe.isEmpty()) names << QFileInfo(exe).fileName();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    if (!names.isEmpty() && names.first().startsWith(QLatin1String("python"))) {
        if (auto module = pythonModule(pid); module && !names.contains(*module)) names << *module;
    }
    return names;
}

// Whether the process has Tk's library loaded. Read once per process (its start time tells a process from
// a later one given the same number), and only for programs no name places.
bool loadsTk(std::int32_t pid) {
    static std::mutex mutex;
    static QHash<std::int32_t, std::pair<QByteArray, bool>> known;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    // The start time is the 22nd field, after the command name in parentheses (which may hold anything).
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const QByteArray started = fields.value(19);
    {
        std::lock_guard lock(mutex);
        const auto it = known.constFind(pid);
        if (it != known.constEnd() && it->first == started) return it->second;
    }
    bool tk = false;
    // Read whole: a /proc file tells no size, so it is never "at its end" before it is read.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly)) {
        const QByteArray all = maps.readAll();
        for (qsizetype at = all.indexOf("/libtk"); at >= 0 && !tk; at = all.indexOf("/libtk", at + 1)) {
            // A mapped file's name, not a folder's: the rest of its line holds no further slash.
            const qsizetype end = all.indexOf('\n', at);
            tk = all.mid(at + 1, end < 0 ? -1 : end - at - 1).indexOf('/') < 0;
        }
    }
    std::lock_guard lock(mutex);
    if (known.size() > 256) known.clear();
    known.insert(pid, {started, tk});
    return tk;
}

ApplicationFamily familyOfProcess(ApplicationIdentity identity, std::int32_t pid) {
    const ApplicationFamily named = applicationFamily(identity);
    if (named != ApplicationFamily::other) return named;
    identity.loadsTk = loadsTk(pid);
    return applicationFamily(identity);
}

RunningApplication describe(Connection& c, Window w, std::int32_t pid) {
    RunningApplication app;
    app.processIdentifier = pid;
    const QStringList dirs = desktopEntryDirectories();
    std::optional<QString> entry;
    ApplicationIdentity identity;
    for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        if (auto id = c.utf8String(w, property); id && !id->isEmpty()) {
            QString value = *id;
            if (value.endsWith(QLatin1String(".desktop"))) value.chop(8);
            app.bundleIdentifier = value;
            identity.desktopEntries << value;
            if (desktopEntryPath(value, dirs)) entry = value;
            break;
        }
    }
    const QStringList cls = wmClass(c, w);
    identity.windowClass = cls;
    identity.executables = executableNames(pid);
    if (!app.bundleIdentifier) {
        QStringList names;
        if (cls.size() > 1) names << cls[1];
        if (!cls.isEmpty()) names << cls[0];
        entry = findDesktopEntry(names, dirs);
        if (entry)
            app.bundleIdentifier = entry;
        else if (!names.isEmpty())
            app.bundleIdentifier = names.first();
    }
    if (entry) {
        if (!identity.desktopEntries.contains(*entry)) identity.desktopEntries << *entry;
        if (auto path = desktopEntryPath(*entry, dirs))
            app.localizedName = desktopEntryName(*path, QLocale().name());
    }
    app.family = familyOfProcess(identity, pid);
    if (!app.localizedName) {
        if (cls.size() > 1)
            app.localizedName = cls[1];
        else if (!cls.isEmpty())
            app.localizedName = cls[0];
    }
    return app;
}

bool processExists(std::int32_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

std::optional<std::int32_t> X11Workspace::frontmostProcess() {
    Connection* c = Connection::shared();
    if (!c) return std::nullopt;
    std::lock_guard lock(c->mutex());
    auto w = frontWindow(*c);
    if (!w) return std::nullopt;
    return windowProcess(*c, *w);
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    Connection* c = Connection::shared();
    if (!c) return std::nullopt;
    std::optional<RunningApplication> front;
    {
        std::lock_guard lock(c->mutex());
        auto w = frontWindow(*c);
        if (!w) return std::nullopt;
        auto pid = windowProcess(*c, *w);
        if (!pid) return std::nullopt;
        front = describe(*c, *w, *pid);
    }
    addFocusedFamily(*front);
    return front;
}

std::optional<RunningApplication> X11Workspace::runningApplication(std::int32_t pid) {
    if (!processExists(pid)) return std::nullopt;
    Connection* c = Connection::shared();
    if (c) {
        std::optional<RunningApplication> found;
        bool inFront = false;
        {
            std::lock_guard lock(c->mutex());
            if (auto front = frontWindow(*c); front && windowProcess(*c, *front) == pid) {
                found = describe(*c, *front, pid);
                inFront = true;
            } else if (const QList<Window> windows = windowsOf(*c, pid); !windows.isEmpty()) {
                found = describe(*c, windows.first(), pid);
            }
        }
        if (inFront) addFocusedFamily(*found);
        if (found) return found;
    }
    // A process without a window of its own: known by its command name only.
    RunningApplication app;
    app.processIdentifier = pid;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (!name.isEmpty()) app.localizedName = name;
    }
    app.family = familyOfProcess({{}, {}, executableNames(pid)}, pid);
    return app;
}

void X11Workspace::addFocusedFamily(RunningApplication& front) {
    // Our own windows are no terminal, and reading our own tree from here would wait on ourselves.
    if (!accessibility_ || isTerminal(front.family) || front.processIdentifier == ::getpid()) return;
    if (!accessibility_->isProcessTrusted(false)) return;
    const AXElementRef application = accessibility_->applicationElement(front.processIdentifier);
    const AXResult focused = application ? application->copyAttributeValue(ax::FocusedUIElement) : AXResult{};
    const auto* element = focused.ok() ? std::get_if<AXElementRef>(&focused.value) : nullptr;
    if (!element || !*element) return;
    const AXResult subrole = (*element)->copyAttributeValue(ax::Subrole);
    const auto* name = subrole.ok() ? std::get_if<QString>(&subrole.value) : nullptr;
    if (name && *name == terminalSubrole()) front.family = ApplicationFamily::terminal;
}

ApplicationFamily X11Workspace::familyOf(std::optional<std::int32_t> pid) {
    if (!pid) {
        const auto front = frontmostApplication();
        return front ? front->family : ApplicationFamily::other;
    }
    const auto application = runningApplication(*pid);
    return application ? application->family : ApplicationFamily::other;
}

std::optional<unsigned long> X11Workspace::windowOf(std::int32_t pid) {
    Connection* c = Connection::shared();
    if (!c) return std::nullopt;
    std::lock_guard lock(c->mutex());
    if (auto front = frontWindow(*c); front && windowProcess(*c, *front) == pid) return *front;
    const QList<Window> windows = windowsOf(*c, pid);
    if (windows.isEmpty()) return std::nullopt;
    return windows.first();
}

QList<std::int32_t> X11Workspace::processNumbers(std::int32_t pid) {
    const auto window = windowOf(pid);
    Connection* c = Connection::shared();
    if (!window || !c) return {};
    std::optional<std::int32_t> client;
    {
        std::lock_guard lock(c->mutex());
        client = clientProcessOfWindow(c->display(), *window);
    }
    if (!client) return {};
    const QList<std::int32_t> numbers = processIdsInNamespaces(*client);
    // The window names the process by one of these (its own namespace's, where it is sandboxed).
    if (numbers.first() != pid && numbers.last() != pid) return {};
    return numbers;
}

bool X11Workspace::activate(std::int32_t pid) {
    return activateWindow(pid, {});
}

bool X11Workspace::activateWindow(std::int32_t pid, const QString& title) {
    Connection* c = Connection::shared();
    if (!c) return false;
    Window chosen = 0;
    {
        std::lock_guard lock(c->mutex());
        const QList<Window> windows = windowsOf(*c, pid);
        if (windows.isEmpty()) return false;
        Window target = windows.first();
        if (!title.isEmpty()) {
            for (Window w : windows) {
                if (c->utf8String(w, "_NET_WM_NAME") == title) {
                    target = w;
                    break;
                }
            }
        }
        Display* d = c->display();
        // Asked before the errors are forgotten: asking a window manager that went away names a window gone.
        const bool managed = windowManagerSupports(*c, "_NET_ACTIVE_WINDOW");
        c->syncAndCheckErrors();  // forget errors of earlier requests
        if (managed) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = target;
            event.xclient.message_type = c->atom("_NET_ACTIVE_WINDOW");
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2;  // a request on the user's behalf, as pagers and task bars make
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, c->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            if (!isViewable(*c, target)) XMapWindow(d, target);
            XRaiseWindow(d, target);
            XSetInputFocus(d, target, RevertToParent, CurrentTime);
        }
        if (!c->syncAndCheckErrors()) return false;
        chosen = target;
    }
    // The window manager (or the toolkit, without one) takes a moment; wait a bounded time for the result.
    // A window asked for by its title counts only once it is in front itself: its process may be in front
    // already with another of its windows.
    const double deadline = x11::monotonicSeconds() + 0.5;
    const auto chosenInFront = [&] {
        std::lock_guard lock(c->mutex());
        return frontWindow(*c) == std::optional<Window>(chosen);
    };
    while (true) {
        if (title.isEmpty() ? frontmostProcess() == pid : chosenInFront()) return true;
        if (x11::monotonicSeconds() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace quenmar::platform
