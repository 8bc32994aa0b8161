#include "selection/ReleaseScheduler.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <thread>

namespace quenmar {

ThreadReleaseScheduler::ThreadReleaseScheduler() : pending_(std::make_shared<std::atomic<int>>(0)) {
    // Each wait holds a thread until its hold ends; several pastes in a row must not queue behind each other.
    pool_.setMaxThreadCount(8);
}

ThreadReleaseScheduler::~ThreadReleaseScheduler() {
    {
        std::lock_guard lock(mutex_);
        for (const auto& waiting : waiting_) {
            if (const auto hold = waiting.lock()) hold->stopWaiting();
        }
    }
    pool_.waitForDone();
}

void ThreadReleaseScheduler::whenReleasable(const std::shared_ptr<ClipboardHold>& hold, double minimumWait,
                                            double graceWait, std::function<void()> then) {
    ++*pending_;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(waiting_, [](const auto& waiting) { return waiting.expired(); });
        waiting_.push_back(hold);
    }
    // Real time: this is the wait for another process.
    pool_.start([hold, minimumWait, graceWait, pending = pending_, then = std::move(then)] {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        auto elapsed = [&] { return duration<double>(steady_clock::now() - start).count(); };
        for (;;) {
            hold->look();
            if (hold->due(elapsed(), graceWait)) break;
            // The rule changes by itself only at the grace time and at the longest hold; events wake it.
            const double now = elapsed();
            const double next = now < graceWait ? graceWait : ClipboardHold::kLongestHold;
            hold->waitForEvent(std::min(next - now, lookInterval));
        }
        const double waited = elapsed();
        if (waited < minimumWait) std::this_thread::sleep_for(duration<double>(minimumWait - waited));
        auto run = [pending, then] {
            then();
            --*pending;
        };
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);
        } else {
            run();
        }
    });
}

}  // namespace quenmar
