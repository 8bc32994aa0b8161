#include "platform/linux/X11PressWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace quenmar::platform {
namespace {

// The presses Qt hands our windows, with their server times.
class OwnPresses final : public QObject {
public:
    OwnPresses(std::function<void(std::uint32_t)> note, QObject* parent)
        : QObject(parent), note_(std::move(note)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                note_(std::uint32_t(static_cast<QInputEvent*>(event)->timestamp()));
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(std::uint32_t)> note_;
};

// Calls `note` with the server time of each press Qt hands a window of this process, from now on (or from
// the application thread's next turn, called from another thread).
void watchOwnWindows(std::function<void(std::uint32_t)> note) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    const auto install = [note = std::move(note), application] {
        application->installEventFilter(new OwnPresses(note, application));
    };
    if (QThread::currentThread() == application->thread()) {
        install();
    } else {
        QMetaObject::invokeMethod(application, install, Qt::QueuedConnection);
    }
}

}  // namespace
}  // namespace quenmar::platform

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/PersonsHand.h"
#include "platform/linux/X11Display.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace quenmar::platform {
namespace {

// Enough for every press a person makes while a rewrite runs; a mark older than what is kept tells nothing.
constexpr std::size_t kPressesKept = 512;
constexpr std::size_t kOwnTimesKept = 512;

struct Press {
    std::uint64_t number = 0;
    std::uint32_t time = 0;  // server milliseconds
    bool reachedUs = false;  // the window it went to is ours
};

}  // namespace

struct X11PressWatch::State {
    std::mutex mutex;
    Display* display = nullptr;
    x11::PersonsHand hand;
    std::deque<Press> presses;
    std::uint64_t next = 0;              // the number of the next press
    std::deque<std::uint32_t> ownTimes;  // server times of the presses Qt handed our windows
    int wake = -1;                       // an eventfd that ends the watching thread
    std::thread watcher;
    std::atomic<bool> stopping = false;
    bool stopped = false;

    // With the mutex held: every event the server sent so far.
    void drain() {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            unsigned long time = 0;
            const std::optional<x11::XClient> reached = hand.anyPress(event, &time);
            if (!reached) continue;
            presses.push_back({next++, std::uint32_t(time), reached->pid == ::getpid()});
            if (presses.size() > kPressesKept) presses.pop_front();
        }
    }

    // With the mutex held: whether the server has handed over every event up to now, and they were read.
    bool caughtUp() {
        if (!display || stopped) return false;
        XSync(display, False);
        drain();
        return true;
    }

    void watch() {
        x11::watchConnection(display, wake, stopping, [this] {
            std::lock_guard lock(mutex);
            drain();
        });
    }

    void noteOwn(std::uint32_t time) {
        std::lock_guard lock(mutex);
        // One press reaches several objects in turn (a key an object ignores goes to its parent).
        if (!ownTimes.empty() && ownTimes.back() == time) return;
        ownTimes.push_back(time);
        if (ownTimes.size() > kOwnTimesKept) ownTimes.pop_front();
    }
};

X11PressWatch& X11PressWatch::shared() {
    // Never destroyed: stop() ends its thread and closes its connection.
    static auto* watch = new X11PressWatch;
    return *watch;
}

X11PressWatch::X11PressWatch() : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.display = XOpenDisplay(nullptr);
    if (!s.display) return;
    x11::tolerateErrors(s.display);
    s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.wake < 0 || !s.hand.listen(s.display)) {
        if (s.wake >= 0) ::close(s.wake);
        XCloseDisplay(s.display);
        x11::stopToleratingErrors(s.display);
        s.display = nullptr;
        return;
    }
    XSync(s.display, False);
    watchOwnWindows([state = state_](std::uint32_t time) { state->noteOwn(time); });
    s.watcher = std::thread([state = state_] { state->watch(); });
    if (QCoreApplication::instance()) qAddPostRoutine([] { shared().stop(); });
    std::atexit([] { shared().stop(); });
}

std::optional<std::uint64_t> X11PressWatch::mark() {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.caughtUp()) return std::nullopt;
    // A key or a button held down: a key repeats where it went without being pressed again.
    char keys[32];
    XQueryKeymap(s.display, keys);
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    XQueryPointer(s.display, DefaultRootWindow(s.display), &root, &child, &rootX, &rootY, &x, &y, &buttons);
    const bool held = std::any_of(std::begin(keys), std::end(keys), [](char k) { return k != 0; }) ||
                      (buttons & (Button1Mask | Button2Mask | Button3Mask)) != 0;
    if (held) return std::nullopt;
    return s.next;
}

bool X11PressWatch::onlyOwnSince(std::uint64_t mark) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.caughtUp()) return false;
    // Presses after the mark were dropped from the record: nothing can be told of them.
    if (s.next > mark && (s.presses.empty() || s.presses.front().number > mark)) return false;
    return std::all_of(s.presses.cbegin(), s.presses.cend(), [&](const Press& press) {
        return press.number < mark || press.reachedUs ||
               std::find(s.ownTimes.cbegin(), s.ownTimes.cend(), press.time) != s.ownTimes.cend();
    });
}

void X11PressWatch::stop() {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        if (s.stopped || !s.display) return;
        s.stopped = true;
    }
    s.stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(s.wake, &one, sizeof one);
    s.watcher.join();
    ::close(s.wake);
    std::lock_guard lock(s.mutex);
    XCloseDisplay(s.display);
    x11::stopToleratingErrors(s.display);
    s.display = nullptr;
}

}  // namespace quenmar::platform
