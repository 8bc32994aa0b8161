/*
 * Checks that the system clock's event loop delivers queued Qt work while it waits the time asked,
 * and that it waits as well on a plain thread without an event loop.
 */
#include "platform/Clock.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using quenmar::platform::systemClock;

TEST(SystemClock, RunEventLoopDeliversQueuedWorkAndWaitsItsTime) {
    auto& clock = systemClock();
    bool delivered = false;
    QTimer::singleShot(5, [&] { delivered = true; });
    const double start = clock.now();
    clock.runEventLoop(0.05);
    EXPECT_TRUE(delivered);
    // The 50 ms wait may measure up to 5 ms short.
    EXPECT_GE(clock.now() - start, 0.045);
}

TEST(SystemClock, RunEventLoopSleepsOnThreadsWithoutEventLoop) {
    std::atomic<double> waited{0};
    std::thread worker([&] {
        auto& clock = systemClock();
        const double start = clock.now();
        clock.runEventLoop(0.03);
        waited = clock.now() - start;
    });
    worker.join();
    EXPECT_GE(waited.load(), 0.025);
}
