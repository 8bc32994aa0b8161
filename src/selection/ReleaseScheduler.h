#pragma once

// Where the wait between a paste and the end of its hold runs. The real scheduler waits on a background
// thread and delivers the end on the main thread; tests substitute one driven by a fake clock. Both count
// the ends that have not run yet, so that a short-lived process (the bridge) can keep its event loop running
// until the person's clipboard is back.

#include "selection/ClipboardHold.h"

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
    // Runs `then` on the main thread once the hold's end is due (ClipboardHold::due: asked again whenever
    // something happens to it, and at least every lookInterval while it looks at the clipboard), never before
    // `minimumWait` after the paste.
    virtual void whenReleasable(const std::shared_ptr<ClipboardHold>& hold, double minimumWait,
                                double graceWait, std::function<void()> then) = 0;
    // Whether an action was scheduled that has not run yet.
    virtual bool hasPending() const = 0;

    // How often a waiting hold looks at the clipboard (for an operation of another process that took it
    // over, a copy over its paste, a takeover of a read's copy).
    static constexpr double lookInterval = 0.1;
};

class ThreadReleaseScheduler final : public ReleaseScheduler {
public:
    ThreadReleaseScheduler();
    // Ends the waits still running and waits for their threads (at most the minimum wait), so that the
    // process ending (quitting from the tray, after its event loop) is not held by a hold still waiting.
    ~ThreadReleaseScheduler() override;

    void whenReleasable(const std::shared_ptr<ClipboardHold>& hold, double minimumWait, double graceWait,
                        std::function<void()> then) override;
    bool hasPending() const override { return *pending_ > 0; }

private:
    std::shared_ptr<std::atomic<int>> pending_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<ClipboardHold>> waiting_;  // the holds waited on
    QThreadPool pool_;
};

}  // namespace quenmar
