#pragma once

// FakeReleaseScheduler: the selection library's restore scheduling on a FakeClock instead of a thread.
//
//   auto scheduler = std::make_shared<FakeReleaseScheduler>(desktop.clock);
//
// It has the hold look at the clipboard and asks its own rule (ClipboardHold::due) every `step` seconds of
// fake time, and at the grace time, as the background wait would, and delivers the action with
// FakeClock::post, so it runs only inside runEventLoop, like a queued call to the main thread. `releasedAt`
// records when each action ran. A watch looks every `step` as well, on the clock's own turns.
// Header-only: it needs the selection library, which the shared fakes do not link.

#include "selection/ReleaseScheduler.h"
#include "support/FakeClock.h"

#include <QList>

#include <algorithm>

namespace quenmar::test {

class FakeReleaseScheduler final : public ReleaseScheduler {
public:
    explicit FakeReleaseScheduler(FakeClock& clock, double step = 0.01) : clock_(clock), step_(step) {}

    void whenReleasable(const std::shared_ptr<ClipboardHold>& hold, double minimumWait, double graceWait,
                        std::function<void()> then) override {
        ++pending_;
        const double start = clock_.now();
        requests.append({minimumWait, graceWait});
        poll(hold, start, minimumWait, graceWait, std::move(then));
    }

    void watch(const std::shared_ptr<ClipboardHold>& hold) override {
        clock_.schedule(clock_.now() + step_, [=, this] {
            if (hold->watchDone()) return hold->endWatch();
            hold->look();
            watch(hold);
        });
    }

    bool hasPending() const override { return pending_ > 0; }

    QList<QPair<double, double>> requests;  // (minimumWait, graceWait) of each call
    QList<double> releasedAt;

private:
    void poll(std::shared_ptr<ClipboardHold> hold, double start, double minimumWait, double graceWait,
              std::function<void()> then) {
        const double at = clock_.now();
        // The grace time is a stop of its own only where it is a whole microsecond (the clock's unit) ahead:
        // a hair short of it would land on the same instant again and again.
        const double grace = start + graceWait;
        const double next = grace - at >= 1e-6 ? std::min(at + step_, grace) : at + step_;
        clock_.schedule(next, [=, this] {
            const double now = clock_.now();
            // At the grace time exactly, where fake time may land a hair short of it.
            hold->look();
            if (hold->due(now - start + 1e-9, graceWait)) {
                clock_.post(std::max(now, start + minimumWait), [=, this] {
                    releasedAt.append(clock_.now());
                    then();
                    --pending_;
                });
            } else {
                poll(hold, start, minimumWait, graceWait, then);
            }
        });
    }

    FakeClock& clock_;
    double step_;
    int pending_ = 0;
};

}  // namespace quenmar::test
