/*
 * Moves a simulated time forward to a target, running pending callbacks on the way. Sleeping and
 * running the event loop share advanceBy; only the latter lets posted work run, so posted work
 * that comes due during a sleep waits in the list.
 */
#include "support/FakeClock.h"

#include <algorithm>
#include <cmath>

namespace quenmar::test {

std::int64_t FakeClock::micros(double seconds) {
    return std::llround(seconds * 1e6);
}

double FakeClock::now() {
    return static_cast<double>(nowMicros_) / 1e6;
}

QDateTime FakeClock::currentDateTime() {
    return origin.addMSecs(nowMicros_ / 1000);
}

void FakeClock::sleep(double seconds) {
    sleeps.append(seconds);
    if (seconds > 0) advanceBy(seconds, false);
}

void FakeClock::runEventLoop(double seconds) {
    eventLoopRuns.append(seconds);
    advanceBy(std::max(seconds, 0.0), true);
}

void FakeClock::schedule(double atSeconds, std::function<void()> action) {
    pending_.append({micros(atSeconds), nextOrder_++, false, std::move(action)});
}

void FakeClock::post(double atSeconds, std::function<void()> action) {
    pending_.append({micros(atSeconds), nextOrder_++, true, std::move(action)});
}

void FakeClock::advanceBy(double seconds, bool eventLoop) {
    const std::int64_t target = nowMicros_ + micros(seconds);
    // Searches afresh each round because an action may add or take entries; equal times run in the
    // order they were added.
    for (;;) {
        int best = -1;
        for (int i = 0; i < pending_.size(); ++i) {
            const Pending& p = pending_[i];
            if (p.at > target || (p.eventLoopOnly && !eventLoop)) continue;
            if (best < 0 || p.at < pending_[best].at ||
                (p.at == pending_[best].at && p.order < pending_[best].order)) {
                best = i;
            }
        }
        if (best < 0) break;
        Pending due = pending_.takeAt(best);
        // Overdue posted work must not turn time back: due at 0.3 s but reached at 0.5 s, it runs
        // at 0.5 s.
        if (due.at > nowMicros_) nowMicros_ = due.at;
        due.action();
    }
    // A callback that slept may already have moved time past the target.
    nowMicros_ = std::max(nowMicros_, target);
}

}  // namespace quenmar::test
