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

namespace quenmar {

class ReleaseScheduler {
public:
    virtual ~ReleaseScheduler() = default;
    // Runs `then` on the main thread once the tracker's text was taken (never before `minimumWait`) or once
    // `graceWait` has passed.
    virtual void whenReleasable(const std::shared_ptr<PasteboardConsumptionTracker>& tracker,
                                double minimumWait, double graceWait, std::function<void()> then) = 0;
    // Whether an action was scheduled that has not run yet.
    virtual bool hasPending() const = 0;
};

class ThreadReleaseScheduler final : public ReleaseScheduler {
public:
    ThreadReleaseScheduler();
    // Waits for waits still running (at most the grace time).
    ~ThreadReleaseScheduler() override;

    void whenReleasable(const std::shared_ptr<PasteboardConsumptionTracker>& tracker, double minimumWait,
                        double graceWait, std::function<void()> then) override;
    bool hasPending() const override { return *pending_ > 0; }

private:
    std::shared_ptr<std::atomic<int>> pending_;
    QThreadPool pool_;
};

}  // namespace quenmar
