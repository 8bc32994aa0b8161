// The front window after a window manager went away: what it wrote on the root window (the hints it
// supports, the active window, its client list) stays there, and none of it is current any more. The front
// window is the one with the input focus, and bringing a program to the front focuses its window.

#include "platform/linux/X11Workspace.h"
#include "support/WaitUntil.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

// After every Qt and test header: Xlib's macros (Bool, None, Status) would clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quenmar::platform {
namespace x11_workspace_front_window_desktop_test {
namespace {

using test::waitUntil;

// The test's own connection to the X server, as another program's would be.
class Client {
public:
    Client() : display_(XOpenDisplay(nullptr)) {}
    ~Client() {
        if (display_) XCloseDisplay(display_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Display* display() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    // A property of 32-bit values of an existing window (the root, or one of ours).
    QList<unsigned long> cardinals(Window w, const char* property) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        QList<unsigned long> values;
        if (XGetWindowProperty(display_, w, atom(property), 0, 1024, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values = QList<unsigned long>(items, items + count);
        }
        if (data) XFree(data);
        return values;
    }

    bool isTopLevel(Window w) const {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        bool found = false;
        if (XQueryTree(display_, this->root(), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) found = found || children[i] == w;
        }
        if (children) XFree(children);
        return found;
    }

    // The window manager's own window, while one runs: named on the root, and naming itself back. Looked
    // for among the root's children, so that a window gone is no protocol error on this connection.
    std::optional<Window> windowManagerWindow() const {
        const QList<unsigned long> named = cardinals(root(), "_NET_SUPPORTING_WM_CHECK");
        if (named.isEmpty() || !isTopLevel(named.first())) return std::nullopt;
        if (cardinals(named.first(), "_NET_SUPPORTING_WM_CHECK") != named) return std::nullopt;
        return named.first();
    }

    // A mapped top-level window of a program with process id `pid`.
    Window makeWindow(unsigned long pid) {
        const Window w = XCreateSimpleWindow(display_, root(), 20, 20, 200, 100, 0, 0, 0xffffff);
        XChangeProperty(display_, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XClassHint hint{const_cast<char*>("frontwindowtest"), const_cast<char*>("FrontWindowTest")};
        XSetClassHint(display_, w, &hint);
        XMapWindow(display_, w);
        XSync(display_, False);
        return w;
    }

    bool isViewable(Window w) const {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
    }

    QList<Atom> rootProperties() const {
        int count = 0;
        Atom* atoms = XListProperties(display_, root(), &count);
        QList<Atom> properties(atoms, atoms + count);
        if (atoms) XFree(atoms);
        return properties;
    }

    Window focus() const {
        Window focused = None;
        int revert = 0;
        XGetInputFocus(display_, &focused, &revert);
        return focused;
    }

private:
    Display* display_;
};

// Takes away what was written on the root window while it lived: the tests after this one find the root as
// this one did.
class RootPropertiesKept {
public:
    explicit RootPropertiesKept(Client& client) : client_(client), before_(client.rootProperties()) {}
    ~RootPropertiesKept() {
        for (const Atom property : client_.rootProperties()) {
            if (!before_.contains(property)) XDeleteProperty(client_.display(), client_.root(), property);
        }
        XSync(client_.display(), False);
    }
    RootPropertiesKept(const RootPropertiesKept&) = delete;
    RootPropertiesKept& operator=(const RootPropertiesKept&) = delete;

private:
    Client& client_;
    const QList<Atom> before_;
};

// An openbox of the test's own, ended by its process id.
class Openbox {
public:
    Openbox() {
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    }
    ~Openbox() { kill(); }
    bool started() { return process_.waitForStarted(10000); }
    // As a crash or `kill -9` ends it: it cleans nothing up.
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

TEST(X11WorkspaceFrontWindow, AfterTheWindowManagerWentTheInputFocusTellsTheFrontWindow) {
    Client client;
    ASSERT_NE(client.display(), nullptr) << "no X display";
    if (client.windowManagerWindow()) GTEST_SKIP() << "a window manager runs in this session already";
    constexpr unsigned long kFirst = 3999001, kSecond = 3999002, kLater = 3999003;

    const RootPropertiesKept kept(client);
    Openbox openbox;
    ASSERT_TRUE(openbox.started()) << "openbox did not start";
    ASSERT_TRUE(waitUntil([&] { return client.windowManagerWindow().has_value(); }));
    const Window first = client.makeWindow(kFirst);
    const Window second = client.makeWindow(kSecond);
    ASSERT_TRUE(waitUntil([&] {
        const QList<unsigned long> managed = client.cardinals(client.root(), "_NET_CLIENT_LIST");
        return managed.contains(first) && managed.contains(second);
    }));

    openbox.kill();
    ASSERT_TRUE(waitUntil([&] { return !client.windowManagerWindow().has_value(); }));
    // What it wrote stays behind: the hints it supported, its client list, and an active window (here the
    // first, as a manager that last activated it leaves it).
    ASSERT_TRUE(
        client.cardinals(client.root(), "_NET_SUPPORTED").contains(client.atom("_NET_ACTIVE_WINDOW")));
    ASSERT_TRUE(client.cardinals(client.root(), "_NET_CLIENT_LIST").contains(first));
    const unsigned long active = first;
    XChangeProperty(client.display(), client.root(), client.atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&active), 1);
    ASSERT_TRUE(waitUntil([&] { return client.isViewable(first) && client.isViewable(second); }));
    X11Workspace workspace;

    // The person (or a program) focuses the second window: it is in front, whatever the active window says.
    XSetInputFocus(client.display(), second, RevertToParent, CurrentTime);
    XSync(client.display(), False);
    EXPECT_EQ(workspace.frontmostProcess(), std::optional<std::int32_t>(kSecond));

    // Bringing a program to the front focuses its window, also one made after the window manager went (its
    // client list left behind names none of those).
    EXPECT_TRUE(workspace.activateWindow(kFirst, {}));
    EXPECT_EQ(client.focus(), first);
    EXPECT_EQ(workspace.frontmostProcess(), std::optional<std::int32_t>(kFirst));
    const Window later = client.makeWindow(kLater);
    ASSERT_TRUE(waitUntil([&] { return client.isViewable(later); }));
    EXPECT_TRUE(workspace.activateWindow(kLater, {}));
    EXPECT_EQ(client.focus(), later);
    EXPECT_EQ(workspace.frontmostProcess(), std::optional<std::int32_t>(kLater));
}

}  // namespace
}  // namespace x11_workspace_front_window_desktop_test
}  // namespace quenmar::platform
