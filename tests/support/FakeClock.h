#pragma once

// FakeClock: a platform::Clock whose time moves only when someone sleeps or runs the event loop.
//
//   FakeClock clock;                       // starts at 0 s, wall clock 2024-01-01T00:00:00Z
//   clock.schedule(0.05, [&] { ... });     // "another process" acts at 0.05 s (runs during sleep too)
//   clock.post(0.3, [&] { ... });          // work delivered through this thread's event loop: runs only
//                                          // inside runEventLoop, at its time or at the next run after it
//   clock.runEventLoop(1.0);               // advances 1 s, firing due callbacks in time order
//
// Time is kept in whole microseconds so that many 0.02 s slices add up exactly. Callbacks may schedule
// further callbacks. Records every sleep and event-loop run. Single-threaded.

#include "platform/Clock.h"

#include <QDateTime>
#include <QList>

#include <cstdint>
#include <functional>

namespace quenmar::test {

class FakeClock final : public platform::Clock {
public:
    double now() override;
    QDateTime currentDateTime() override;
    void sleep(double seconds) override;
    void runEventLoop(double seconds) override;

    // Runs `action` when time reaches `atSeconds` (absolute), whether the thread sleeps or runs its loop.
    void schedule(double atSeconds, std::function<void()> action);
    void scheduleAfter(double delaySeconds, std::function<void()> action) {
        schedule(now() + delaySeconds, action);
    }
    // Runs `action` inside runEventLoop once time has reached `atSeconds` (a queued call to this thread).
    void post(double atSeconds, std::function<void()> action);

    QList<double> sleeps;
    QList<double> eventLoopRuns;
    QDateTime origin = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

private:
    struct Pending {
        std::int64_t at;
        std::uint64_t order;
        bool eventLoopOnly;
        std::function<void()> action;
    };
    void advanceBy(double seconds, bool eventLoop);
    static std::int64_t micros(double seconds);

    std::int64_t nowMicros_ = 0;
    std::uint64_t nextOrder_ = 0;
    QList<Pending> pending_;
};

}  // namespace quenmar::test
