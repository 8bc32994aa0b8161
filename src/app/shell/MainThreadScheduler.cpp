/*
 * Puts delays on Qt timers and waiting work on the global thread pool.
 */
#include "app/shell/MainThreadScheduler.h"

#include "common/DeliverOn.h"

#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quenmar {

void EventLoopScheduler::after(double seconds, QObject* context, std::function<void()> work) {
    // Negative delays count as 0, and 0.25 becomes 250 ms.
    const auto delay = std::chrono::milliseconds(std::llround(std::max(0.0, seconds) * 1000));
    QTimer::singleShot(delay, context, std::move(work));
}

void EventLoopScheduler::offMainThread(QObject* context, std::function<void()> work,
                                       std::function<void()> done) {
    // The pool job does not check the context: `work` runs even when the context is gone.
    QThreadPool::globalInstance()->start(
        [work = std::move(work), done = deliverOn(context, std::move(done))]() mutable {
            work();
            done();
        });
}

}  // namespace quenmar
