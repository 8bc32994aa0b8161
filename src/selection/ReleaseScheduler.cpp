#include "selection/ReleaseScheduler.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

namespace quenmar {

namespace {

// Qt's event queue is not instrumented: a call posted to the main thread is built on the waiting thread and
// read on the main thread with no ordering the thread sanitizer can see. So the waiting thread posts while it
// holds this lock, and the main thread takes it before it touches what the call carries (running it, or
// dropping it unrun when the application ends first). Held only for the length of a post. Recursive: the
// post moves the call, and the moved-from husks are destroyed on the posting thread, under the lock.
std::recursive_mutex& handOffLock() {
    static std::recursive_mutex lock;
    return lock;
}

class HandOff {
public:
    explicit HandOff(std::function<void()> run) : run_(std::move(run)) {}
    HandOff(HandOff&& other) noexcept : run_(std::move(other.run_)) {}
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;
    HandOff& operator=(HandOff&&) = delete;
    ~HandOff() { takenOver(); }

    void operator()() {
        takenOver();
        run_();
    }

private:
    static void takenOver() { std::lock_guard lock(handOffLock()); }

    std::function<void()> run_;
};

void runOnMainThread(std::function<void()> run) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        run();
        return;
    }
    std::lock_guard lock(handOffLock());
    QMetaObject::invokeMethod(
        app, [handOff = HandOff(std::move(run))]() mutable { handOff(); }, Qt::QueuedConnection);
}

}  // namespace

ThreadReleaseScheduler::ThreadReleaseScheduler() : pending_(std::make_shared<std::atomic<int>>(0)) {}

ThreadReleaseScheduler::~ThreadReleaseScheduler() {
    std::list<Wait> waits;
    {
        std::lock_guard lock(mutex_);
        for (const auto& wait : waits_) {
            if (const auto hold = wait.hold.lock()) hold->stopWaiting();
        }
        waits.swap(waits_);
    }
    // Joined without the lock, which a wait takes to mark itself over.
    for (auto& wait : waits) {
        // Without an application the action runs on the waiting thread itself, which may end the scheduler:
        // that thread touches nothing of it any more and ends on its own.
        if (wait.thread.get_id() == std::this_thread::get_id()) {
            wait.thread.detach();
        } else {
            wait.thread.join();
        }
    }
}

void ThreadReleaseScheduler::reapLocked() {
    for (auto it = waits_.begin(); it != waits_.end();) {
        // Over means past its last use of this scheduler: what is left of it ends at once. Not the calling
        // thread's own wait (an action run without an application that waits again).
        if (it->over && it->thread.get_id() != std::this_thread::get_id()) {
            it->thread.join();
            it = waits_.erase(it);
        } else {
            ++it;
        }
    }
}

void ThreadReleaseScheduler::whenReleasable(const std::shared_ptr<ClipboardHold>& hold, double minimumWait,
                                            double graceWait, std::function<void()> then) {
    ++*pending_;
    std::lock_guard lock(mutex_);
    reapLocked();
    Wait& wait = waits_.emplace_back();
    wait.hold = hold;
    // Real time: this is the wait for another process.
    wait.thread = std::thread(
        [this, &wait, hold, minimumWait, graceWait, pending = pending_, then = std::move(then)]() mutable {
            using namespace std::chrono;
            const auto start = steady_clock::now();
            auto elapsed = [&] { return duration<double>(steady_clock::now() - start).count(); };
            for (;;) {
                hold->look();
                if (hold->due(elapsed(), graceWait)) break;
                // The rule changes by itself only at the grace time and at the longest hold; events wake it.
                const double now = elapsed();
                const double next = now < graceWait ? graceWait : ClipboardHold::longestHold();
                hold->waitForEvent(std::min(next - now, lookInterval));
            }
            const double waited = elapsed();
            if (waited < minimumWait) std::this_thread::sleep_for(duration<double>(minimumWait - waited));
            {
                std::lock_guard lock(mutex_);
                wait.over = true;
            }
            // From here on, nothing of this scheduler: it may already be gone.
            runOnMainThread([pending = std::move(pending), then = std::move(then)] {
                then();
                --*pending;
            });
        });
}

void ThreadReleaseScheduler::watch(const std::shared_ptr<ClipboardHold>& hold) {
    std::lock_guard lock(mutex_);
    reapLocked();
    Wait& wait = waits_.emplace_back();
    wait.hold = hold;
    wait.thread = std::thread([this, &wait, hold] {
        while (!hold->watchDone()) {
            hold->look();
            hold->waitForEvent(lookInterval);
        }
        hold->endWatch();
        std::lock_guard lock(mutex_);
        wait.over = true;
    });
}

}  // namespace quenmar
