#include "platform/linux/AtspiCall.h"

#include "platform/linux/ApplicationThreadCalls.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/AtspiErrorCodes.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace quenmar::platform::atspi {
namespace {

constexpr int kTimeoutMs = static_cast<int>(kCallTimeoutSeconds * 1000);
// After a call ran out of time, further calls to that application fail at once for this long.
constexpr double kUnresponsivePause = 1.0;
// A program that answered this many calls of a read in a row this late, each, is asked nothing more by a read
// for as long as one whose call ran out of time is asked nothing at all: it would spend a read's whole
// deadline on a few calls, and its copy is quicker. Outside reads (a write and its check) it is asked on.
constexpr double kLateAnswer = 0.15;
constexpr int kLateAnswersInARow = 3;
// How long a caller without a read deadline waits for the accessibility thread to take its call up: the
// calls before it each end within their time-outs. One whose read's time is up waits for an idle thread
// only: what needs no call into a program (a process's own number) is still answered.
constexpr double kTakeUpWait = 5.0;
constexpr double kLeastTakeUpWait = 0.05;

void silence(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The calling thread's read under way: how deep its nesting is and when its time is up. On the
// accessibility thread, that of the caller whose call it runs.
thread_local int readDepth = 0;
thread_local double readDeadline = 0;
// How many calls this thread has begun: a call that began others before it ended is no one answer.
thread_local std::uint64_t callsBegun = 0;

std::optional<double> callersDeadline() {
    return readDepth > 0 ? std::optional<double>(readDeadline) : std::nullopt;
}

// The caller's deadline, in force on the accessibility thread for one handed call.
class HandedDeadline {
public:
    explicit HandedDeadline(std::optional<double> deadline) : depth_(readDepth), deadline_(readDeadline) {
        readDepth = deadline ? 1 : 0;
        readDeadline = deadline.value_or(0);
    }
    ~HandedDeadline() {
        readDepth = depth_;
        readDeadline = deadline_;
    }
    HandedDeadline(const HandedDeadline&) = delete;
    HandedDeadline& operator=(const HandedDeadline&) = delete;

private:
    int depth_;
    double deadline_;
};

// The programs' own connections, which the library opens on GLib's default main context as it first learns
// of each program (and asks it there at once for all its objects), served by the accessibility thread's
// context from then on: unread, that answer would fill the library's cache with the program's state of
// that moment once a call of ours reads it, minutes later. Looked for after every turn of that thread.
void serveProgramsHere();

// One call handed to the accessibility thread.
struct HandedCall {
    std::function<void()> work;
    std::optional<double> deadline;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

// The thread every call into the client library runs on, with the GLib main context that serves the
// library's connections. Made on first use and never destroyed: its references belong to the library,
// which is not to be called once the program ends; stop() ends the thread itself.
class AccessibilityThread {
public:
    static AccessibilityThread& shared() {
        static auto* thread = new AccessibilityThread;
        return *thread;
    }

    bool here() const { return std::this_thread::get_id() == id_; }
    GMainContext* context() const { return context_; }

    bool run(const std::function<void()>& work) {
        if (here()) {
            work();
            return true;
        }
        auto call = std::make_shared<HandedCall>();
        // `work` stays alive until the call is done or abandoned before it started: this thread waits for
        // that.
        call->work = [&work] { work(); };
        call->deadline = callersDeadline();
        if (!hand(call)) return false;
        std::unique_lock lock(call->mutex);
        const double wait =
            call->deadline ? std::clamp(*call->deadline - now(), kLeastTakeUpWait, kTakeUpWait) : kTakeUpWait;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
        if (!call->changed.wait_until(lock, until, [&] { return call->started || call->abandoned; })) {
            call->abandoned = true;
            return false;
        }
        if (call->abandoned) return false;
        // Under way: it ends within the library's own time-outs.
        call->changed.wait(lock, [&] { return call->done; });
        return true;
    }

    void post(std::function<void()> work) {
        if (here()) {
            work();
            return;
        }
        auto call = std::make_shared<HandedCall>();
        call->work = std::move(work);
        hand(call);
    }

    // Takes no call any more, answers those waiting that they could not be made, and ends the thread once
    // the call under way, if any, is done.
    void stop() {
        std::deque<std::shared_ptr<HandedCall>> waiting;
        {
            std::lock_guard lock(queueMutex_);
            if (stopping_) return;
            stopping_ = true;
            waiting.swap(queue_);
        }
        for (const auto& call : waiting) abandon(*call);
        g_main_context_wakeup(context_);
        if (!here()) thread_.join();
    }

private:
    AccessibilityThread() : context_(g_main_context_new()) {
        thread_ = std::thread([this] { loop(); });
        id_ = thread_.get_id();
        // Ended with the application object, else as the process exits, whichever comes first.
        if (QCoreApplication::instance()) qAddPostRoutine([] { shared().stop(); });
        std::atexit([] { shared().stop(); });
    }

    bool hand(const std::shared_ptr<HandedCall>& call) {
        {
            std::lock_guard lock(queueMutex_);
            if (stopping_) return false;
            queue_.push_back(call);
        }
        g_main_context_wakeup(context_);
        return true;
    }

    static void abandon(HandedCall& call) {
        std::lock_guard lock(call.mutex);
        if (call.started) return;
        call.abandoned = true;
        call.changed.notify_all();
    }

    void loop() {
        g_main_context_push_thread_default(context_);
        for (;;) {
            std::shared_ptr<HandedCall> call;
            {
                std::lock_guard lock(queueMutex_);
                if (stopping_) break;
                if (!queue_.empty()) {
                    call = std::move(queue_.front());
                    queue_.pop_front();
                }
            }
            if (!call) {
                // The library's events and answers meanwhile; a handed call wakes it.
                g_main_context_iteration(context_, TRUE);
                serveProgramsHere();
                continue;
            }
            {
                std::lock_guard lock(call->mutex);
                if (call->abandoned) continue;
                call->started = true;
                call->changed.notify_all();
            }
            {
                const HandedDeadline deadline(call->deadline);
                call->work();
            }
            serveProgramsHere();
            std::lock_guard lock(call->mutex);
            call->done = true;
            call->work = nullptr;
            call->changed.notify_all();
        }
        g_main_context_pop_thread_default(context_);
    }

    GMainContext* context_;
    std::thread thread_;
    std::thread::id id_;
    std::mutex queueMutex_;
    std::deque<std::shared_ptr<HandedCall>> queue_;
    bool stopping_ = false;
};

struct Unref {
    void operator()(gpointer p) const {
        if (p) postToAccessibilityThread([p] { g_object_unref(p); });
    }
};

// Whether the application behind an object is still connected to the accessibility bus. Asks the bus,
// never the application, so it cannot hang.
bool applicationAlive(AtspiAccessible* a) {
    const QByteArray bus = busOf(a);
    DBusConnection* connection = atspi_get_a11y_bus();
    if (bus.isEmpty() || !connection) return false;
    DBusError error;
    dbus_error_init(&error);
    const bool alive = dbus_bus_name_has_owner(connection, bus.constData(), &error);
    const bool failed = dbus_error_is_set(&error);
    dbus_error_free(&error);
    return alive || failed;
}

// The library serves a program's own connection by GLib's default main context, which nothing runs: the
// accessibility thread's context serves it from its first call on (its answers and the library's cache
// then keep up between calls).
void servedHere(AtspiAccessible* a) {
    AtspiObject* o = a ? ATSPI_OBJECT(a) : nullptr;
    if (!o || !o->app || !o->app->bus) return;
    atspi_dbus_connection_setup_with_g_main(o->app->bus, AccessibilityThread::shared().context());
}

void serveProgramsHere() {
    Client& c = client();
    if (!c.available) return;
    GObj<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop || !desktop.get()->children) return;
    DBusConnection* bus = atspi_get_a11y_bus();
    GPtrArray* programs = desktop.get()->children;
    for (guint i = 0; i < programs->len; ++i) {
        auto* program = static_cast<AtspiAccessible*>(g_ptr_array_index(programs, i));
        AtspiObject* o = program ? ATSPI_OBJECT(program) : nullptr;
        if (!o || !o->app || !o->app->bus || o->app->bus == bus || c.servedConnections.contains(o->app->bus))
            continue;
        atspi_dbus_connection_setup_with_g_main(o->app->bus, AccessibilityThread::shared().context());
        c.servedConnections.insert(o->app->bus);
    }
}

}  // namespace

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Client& client() {
    static Client c;
    return c;
}

bool ensureClient() {
    Client& c = client();
    if (!c.tried) {
        c.tried = true;
        // The library reports D-Bus trouble on standard error as well; callers get result codes instead.
        for (const char* domain : {"dbind", "Atspi", "atspi"}) {
            g_log_set_handler(
                domain, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_MESSAGE),
                silence, nullptr);
        }
        const int status = atspi_init();
        c.available = status == 0 || status == 1;
        if (c.available) {
            atspi_set_timeout(kTimeoutMs, kTimeoutMs);
            // The accessibility bus and the library's idle work move to this thread's context.
            atspi_set_main_context(AccessibilityThread::shared().context());
        }
    }
    return c.available;
}

bool runOnAccessibilityThread(const std::function<void()>& work) {
    return AccessibilityThread::shared().run(work);
}

void postToAccessibilityThread(std::function<void()> work) {
    AccessibilityThread::shared().post(std::move(work));
}

}  // namespace quenmar::platform::atspi

namespace quenmar::platform {

void keepApplicationLoopOffGlib() {
    qputenv("QT_NO_GLIB", "1");
}

void stopAccessibilityCalls() {
    atspi::AccessibilityThread::shared().stop();
}

}  // namespace quenmar::platform

namespace quenmar::platform::atspi {

Obj adopt(AtspiAccessible* p) {
    return p ? Obj(p, Unref()) : Obj();
}

void beginReadDeadline(double seconds) {
    if (readDepth++ == 0) readDeadline = now() + seconds;
}

void endReadDeadline() {
    if (readDepth > 0) --readDepth;
}

std::optional<double> readTimeLeft() {
    if (readDepth == 0) return std::nullopt;
    return readDeadline - now();
}

QByteArray busOf(AtspiAccessible* a) {
    AtspiObject* o = ATSPI_OBJECT(a);
    return o && o->app && o->app->bus_name ? QByteArray(o->app->bus_name) : QByteArray();
}

bool pausedBus(const QByteArray& bus) {
    const Client& c = client();
    const double at = now();
    return c.unresponsiveUntil.value(bus, -1) > at || (readDepth > 0 && c.lateUntil.value(bus, -1) > at);
}

bool paused(AtspiAccessible* a) {
    return a && pausedBus(busOf(a));
}

AXError unlessGone(AtspiAccessible* a, AXError code) {
    if (!a) return code;
    if (code != kAXErrorAttributeUnsupported && code != kAXErrorActionUnsupported &&
        code != kAXErrorFailure) {
        return code;
    }
    return applicationAlive(a) ? code : kAXErrorInvalidUIElement;
}

Call::Call(AtspiAccessible* target)
    : bus_(busOf(target)), start_(now()), timeout_(kCallTimeoutSeconds), begun_(++callsBegun) {
    servedHere(target);
    const std::optional<double> left = readTimeLeft();
    if (left && *left <= 0) pastDeadline_ = true;
    if (left) timeout_ = std::clamp(*left, 0.05, kCallTimeoutSeconds);
    // The library's time-out holds for every call that follows: each call sets its own.
    const int ms = static_cast<int>(timeout_ * 1000);
    atspi_set_timeout(ms, ms);
}

Call::~Call() {
    g_clear_error(&error_);
    noteHowLate();
}

void Call::noteHowLate() {
    // Only a read's calls, each one answer, and none cut short.
    if (readDepth == 0 || begun_ != callsBegun || bus_.isEmpty() || pastDeadline_ || pausedBus(bus_)) return;
    Client& c = client();
    if (now() - start_ < kLateAnswer) {
        c.lateInARow.remove(bus_);
        return;
    }
    if (++c.lateInARow[bus_] < kLateAnswersInARow) return;
    c.lateInARow.remove(bus_);
    c.lateUntil.insert(bus_, now() + kUnresponsivePause);
}

bool Call::paused() const {
    return pastDeadline_ || pausedBus(bus_);
}

bool Call::timedOut() const {
    return now() - start_ >= timeout_ * 0.9;
}

AXError Call::code() {
    const QString message = error_ ? QString::fromUtf8(error_->message) : QString();
    const AXError e = axErrorForFailedCall(message, now() - start_, timeout_);
    // The call is still in flight in the program, also one cut short by the read's deadline: nothing more is
    // sent that it would have to answer first.
    if (e == kAXErrorCannotComplete && !pastDeadline_)
        client().unresponsiveUntil.insert(bus_, now() + kUnresponsivePause);
    return e;
}

}  // namespace quenmar::platform::atspi
