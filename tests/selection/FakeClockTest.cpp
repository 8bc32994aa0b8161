// The fake clock drives every timed case of the selection tests; its time must only move forward.

#include "support/FakeClock.h"

#include <gtest/gtest.h>

using quenmar::test::FakeClock;

TEST(FakeClock, WorkThatSleepsInsideACallbackNeverTurnsTimeBack) {
    FakeClock clock;
    QList<double> seen;
    clock.post(0.5, [&] {
        clock.sleep(0.8);  // main-thread work that blocks longer than the outer run
        seen.append(clock.now());
    });
    clock.schedule(1.2, [&] { seen.append(clock.now()); });
    clock.runEventLoop(1.0);
    EXPECT_EQ(seen, (QList<double>{1.2, 1.3}));
    EXPECT_DOUBLE_EQ(clock.now(), 1.3);
    clock.sleep(0.1);
    EXPECT_DOUBLE_EQ(clock.now(), 1.4);
}
