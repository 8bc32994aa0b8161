#pragma once

// Where the wait between a paste and the end of its hold runs. The real scheduler waits on a background
// thread and delivers the end on the main thread; tests substitute one driven by a fake clock. Both count
// the ends that have not run yet, so that a short-lived process (the bridge) can keep its event loop running
// until the person's clipboard is back.

#include "selection/ClipboardHold.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace quenmar {

class ReleaseScheduler {
public:
    virtual ~ReleaseScheduler() = default;
    // Runs `then` on the main thread once the hold's end is due (ClipboardHold::due: asked again whenever
    // something happens to it, and at least every lookInterval while it looks at the clipboard), never before
    // `minimumWait` after the paste.
    virtual void whenReleasable(const std::shared_ptr<ClipboardHold>& hold, double minimumWait,
                                double graceWait, std::function<void()> then) = 0;
    // Has a watching hold (ClipboardHold::watching) look at the clipboard until its watch is over, then end
    // it (ClipboardHold::endWatch), off the caller's thread. Not pending: nothing waits for a watch (a
    // process that ends hands what is left of it on).
    virtual void watch(const std::shared_ptr<ClipboardHold>& hold) = 0;
    // Whether an action was scheduled that has not run yet.
    virtual bool hasPending() const = 0;

    // How often a waiting hold looks at the clipboard (for an operation of another process that took it
    // over, the person's copy over its paste, a change nobody's hand made over their contents put back).
    static constexpr double lookInterval = 0.1;
};

// Each wait runs on a thread of its own, so that several pastes in a row never queue behind each other. The
// threads are ours rather than a pool's: starting one and joining it order the wait's data for the thread
// sanitizer, which sees nothing of Qt's uninstrumented queues.
class ThreadReleaseScheduler final : public ReleaseScheduler {
public:
    ThreadReleaseScheduler();
    // Ends the waits still running and joins their threads (at most the minimum wait), so that the process
    // ending (quitting from the tray, after its event loop) is not held by a hold still waiting.
    ~ThreadReleaseScheduler() override;

    void whenReleasable(const std::shared_ptr<ClipboardHold>& hold, double minimumWait, double graceWait,
                        std::function<void()> then) override;
    void watch(const std::shared_ptr<ClipboardHold>& hold) override;
    bool hasPending() const override { return *pending_ > 0; }

private:
    struct Wait {
        std::weak_ptr<ClipboardHold> hold;
        std::thread thread;
        bool over = false;  // its thread has nothing left to do with this scheduler
    };
    // Joins the threads of waits that are over; under mutex_.
    void reapLocked();

    std::shared_ptr<std::atomic<int>> pending_;
    std::mutex mutex_;
    std::list<Wait> waits_;  // those whose threads are not joined yet
};

}  // namespace quenmar
