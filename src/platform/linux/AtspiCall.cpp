#include "platform/linux/AtspiCall.h"

#include "platform/linux/ApplicationThreadCalls.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/AtspiErrorCodes.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

namespace quenmar::platform::atspi {
namespace {

constexpr int kTimeoutMs = static_cast<int>(kCallTimeoutSeconds * 1000);
// After a call ran out of time, further calls to that application fail at once for this long.
constexpr double kUnresponsivePause = 1.0;

void silence(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// How long a caller on another thread waits for the application's thread to take its call up, and how
// long it does not ask again after that thread did not.
constexpr double kApplicationThreadWait = 5.0;
constexpr double kApplicationThreadPause = 5.0;

bool onApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

struct Unref {
    void operator()(gpointer p) const {
        if (!p) return;
        postToApplicationThread([p] {
            std::lock_guard lock(client().mutex);
            g_object_unref(p);
        });
    }
};

// One call handed to the application's thread.
struct HandedCall {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    bool abandoned = false;
};

// Qt's event queue is not instrumented: what a call posted to the application's thread carries is written on
// the posting thread and read on the application's with no ordering the thread sanitizer sees. It is posted
// under this lock, which the application's thread takes before it touches what the call carries.
std::mutex handOffMutex;

void handedOver() {
    std::lock_guard taken(handOffMutex);
}

// Guards the three below; taken before a call's own mutex, never while holding one.
std::mutex unavailableMutex;
double applicationThreadUnavailableUntil = -1;
bool applicationThreadStopped = false;
// The calls handed over and not done: abandoned when the application's thread stops taking calls.
std::vector<std::shared_ptr<HandedCall>> handedCalls;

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

// The read under way: how deep its nesting is and when its time is up. Guarded by readMutex.
std::mutex readMutex;
int readDepth = 0;
double readDeadline = 0;

bool pausedBus(const QByteArray& bus) {
    return client().unresponsiveUntil.value(bus, -1) > now();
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
        if (c.available) atspi_set_timeout(kTimeoutMs, kTimeoutMs);
    }
    return c.available;
}

bool runOnApplicationThread(const std::function<void()>& work) {
    if (onApplicationThread()) {
        work();
        return true;
    }
    auto call = std::make_shared<HandedCall>();
    {
        std::lock_guard lock(unavailableMutex);
        if (applicationThreadStopped || applicationThreadUnavailableUntil > now()) return false;
        handedCalls.push_back(call);
    }
    const auto forget = [&call] {
        std::lock_guard lock(unavailableMutex);
        std::erase(handedCalls, call);
    };
    // `work` stays alive until the call is done or abandoned before it started: this thread waits for that.
    std::unique_lock posting(handOffMutex);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, &work] {
            handedOver();
            {
                std::lock_guard lock(call->mutex);
                if (call->abandoned) return;
                call->started = true;
            }
            work();
            std::lock_guard lock(call->mutex);
            call->done = true;
            call->changed.notify_all();
        },
        Qt::QueuedConnection);
    posting.unlock();
    std::unique_lock lock(call->mutex);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kApplicationThreadWait);
    if (!call->changed.wait_until(lock, deadline, [&] { return call->started || call->abandoned; })) {
        call->abandoned = true;
        lock.unlock();
        forget();
        std::lock_guard unavailable(unavailableMutex);
        applicationThreadUnavailableUntil = now() + kApplicationThreadPause;
        return false;
    }
    if (call->abandoned) {
        lock.unlock();
        forget();
        return false;
    }
    // Under way: it ends within the library's own time-outs.
    call->changed.wait(lock, [&] { return call->done; });
    lock.unlock();
    forget();
    return true;
}

void postToApplicationThread(std::function<void()> work) {
    if (onApplicationThread()) {
        work();
        return;
    }
    std::lock_guard posting(handOffMutex);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [work = std::move(work)] {
            handedOver();
            work();
        },
        Qt::QueuedConnection);
}

}  // namespace quenmar::platform::atspi

namespace quenmar::platform {

void stopApplicationThreadCalls() {
    std::vector<std::shared_ptr<atspi::HandedCall>> waiting;
    {
        std::lock_guard lock(atspi::unavailableMutex);
        atspi::applicationThreadStopped = true;
        waiting.swap(atspi::handedCalls);
    }
    for (const auto& call : waiting) {
        std::lock_guard lock(call->mutex);
        if (call->started) continue;
        call->abandoned = true;
        call->changed.notify_all();
    }
}

}  // namespace quenmar::platform

namespace quenmar::platform::atspi {

Obj adopt(AtspiAccessible* p) {
    return p ? Obj(p, Unref()) : Obj();
}

void beginReadDeadline(double seconds) {
    std::lock_guard lock(readMutex);
    if (readDepth++ == 0) readDeadline = now() + seconds;
}

void endReadDeadline() {
    std::lock_guard lock(readMutex);
    if (readDepth > 0) --readDepth;
}

std::optional<double> readTimeLeft() {
    std::lock_guard lock(readMutex);
    if (readDepth == 0) return std::nullopt;
    return readDeadline - now();
}

QByteArray busOf(AtspiAccessible* a) {
    AtspiObject* o = ATSPI_OBJECT(a);
    return o && o->app && o->app->bus_name ? QByteArray(o->app->bus_name) : QByteArray();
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

Call::Call(AtspiAccessible* target) : bus_(busOf(target)), start_(now()), timeout_(kCallTimeoutSeconds) {
    const std::optional<double> left = readTimeLeft();
    if (left && *left <= 0) pastDeadline_ = true;
    if (left) timeout_ = std::clamp(*left, 0.05, kCallTimeoutSeconds);
    // The library's time-out holds for every call that follows: each call sets its own.
    const int ms = static_cast<int>(timeout_ * 1000);
    atspi_set_timeout(ms, ms);
}

Call::~Call() {
    g_clear_error(&error_);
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
