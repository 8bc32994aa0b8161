#include "selection/ReleaseScheduler.h"

namespace quenmar {

ThreadReleaseScheduler::ThreadReleaseScheduler() : pending_(std::make_shared<std::atomic<int>>(0)) {
    // Each wait holds a thread until its paste's check is over; several pastes in a row must not queue
    // behind each other.
    pool_.setMaxThreadCount(8);
}

ThreadReleaseScheduler::~ThreadReleaseScheduler() {
    {
        std::lock_guard lock(mutex_);
        for (const auto& waiting : waiting_) {
            if (const auto tracker = waiting.lock()) tracker->stopWaiting();
        }
    }
    pool_.waitForDone();
}

void ThreadReleaseScheduler::whenReleasable(const std::shared_ptr<PasteboardConsumptionTracker>& tracker,
                                            double minimumWait, double graceWait,
                                            std::function<void()> then) {
    ++*pending_;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(waiting_, [](const auto& waiting) { return waiting.expired(); });
        waiting_.push_back(tracker);
    }
    tracker->whenReleasable(
        minimumWait, graceWait,
        [pending = pending_, then = std::move(then)] {
            then();
            --*pending;
        },
        &pool_);
}

}  // namespace quenmar
