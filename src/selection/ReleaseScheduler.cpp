#include "selection/ReleaseScheduler.h"

namespace quenmar {

ThreadReleaseScheduler::ThreadReleaseScheduler() : pending_(std::make_shared<std::atomic<int>>(0)) {
    // Each wait holds a thread for up to the grace time; several pastes in a row must not queue behind
    // each other.
    pool_.setMaxThreadCount(8);
}

ThreadReleaseScheduler::~ThreadReleaseScheduler() {
    pool_.waitForDone();
}

void ThreadReleaseScheduler::whenReleasable(const std::shared_ptr<PasteboardConsumptionTracker>& tracker,
                                            double minimumWait, double graceWait,
                                            std::function<void()> then) {
    ++*pending_;
    tracker->whenReleasable(
        minimumWait, graceWait,
        [pending = pending_, then = std::move(then)] {
            then();
            --*pending;
        },
        &pool_);
}

}  // namespace quenmar
