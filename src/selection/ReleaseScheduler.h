#pragma once

// Where the wait between a paste and the pasteboard restore runs. The real scheduler waits on a background
// thread and delivers the restore on the main thread; tests substitute one driven by a fake clock. Both
// count the restores that have not run yet, so that a short-lived process (the bridge) can keep its event
// loop running until its pasteboard is back and the target has read what it pasted.

#include "selection/PasteboardConsumptionTracker.h"

#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quenmar {

class ReleaseScheduler {
public:
    virtual ~ReleaseScheduler() = default;
    // Runs `then` on the main thread once the tracker's rule says the restore is due (restoreDue: a checked
    // paste once its check is over, any other once its text was taken or `graceWait` has passed, at most
    // PasteboardConsumptionTracker::kLongestCheck), never before `minimumWait`.
    virtual void whenReleasable(const std::shared_ptr<PasteboardConsumptionTracker>& tracker,
                                double minimumWait, double graceWait, std::function<void()> then) = 0;
    // Whether an action was scheduled that has not run yet.
    virtual bool hasPending() const = 0;
};

class ThreadReleaseScheduler final : public ReleaseScheduler {
public:
    ThreadReleaseScheduler();
    // Ends the waits still running and waits for their threads (at most the minimum wait), so that the
    // process ending (quitting from the tray, after its event loop) is not held by a check never told over.
    ~ThreadReleaseScheduler() override;

    void whenReleasable(const std::shared_ptr<PasteboardConsumptionTracker>& tracker, double minimumWait,
                        double graceWait, std::function<void()> then) override;
    bool hasPending() const override { return *pending_ > 0; }

private:
    std::shared_ptr<std::atomic<int>> pending_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<PasteboardConsumptionTracker>> waiting_;  // the trackers waited on
    QThreadPool pool_;
};

}  // namespace quenmar
