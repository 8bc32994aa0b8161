#pragma once

// Progress of a streamed run handed to the main thread as its newest value only, at most about ten times
// a second. An engine may print progress lines without end (200,000 in a few seconds): queuing each one
// for the main thread holds every line in memory and redraws for each, while a person reads only the
// newest.
//
//   auto progressed = latestOnMainThread<KnowledgeProgress>(this, [this](KnowledgeProgress p) { ... });
//   // on the engine's thread, any number of times:
//   progressed(progress);
//
// Between two deliveries the newest value replaces the one waiting; at most one delivery is queued at a
// time, and none comes sooner than `interval` after the one before. A value still waiting when the run
// ends arrives after its end, so the receiver ignores progress once its run is over (it already does for
// reports that outlive a run). Nothing is delivered once `context` is gone.

#include "common/DeliverOn.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quenmar {

inline constexpr std::chrono::milliseconds kProgressInterval{100};

template <class T>
std::function<void(T)> latestOnMainThread(QObject* context, std::function<void(T)> receive,
                                          std::chrono::milliseconds interval = kProgressInterval) {
    struct State {
        std::mutex mutex;
        std::optional<T> waiting;    // guarded by mutex
        bool queued = false;         // guarded by mutex
        QElapsedTimer lastDelivery;  // main thread only
    };
    const auto state = std::make_shared<State>();
    // On the main thread: hands over what waits, and lets the next value queue a delivery again.
    auto deliverNow = [state, receive = std::move(receive)] {
        std::optional<T> value;
        {
            const std::lock_guard lock(state->mutex);
            value.swap(state->waiting);
            state->queued = false;
        }
        state->lastDelivery.start();
        if (value) receive(std::move(*value));
    };
    auto arrive = deliverOn(context, [context, state, interval, deliverNow = std::move(deliverNow)] {
        const qint64 since = state->lastDelivery.isValid() ? state->lastDelivery.elapsed() : interval.count();
        if (since >= interval.count()) {
            deliverNow();
            return;
        }
        // Runs only while `context` lives, as the delivery did.
        QTimer::singleShot(std::chrono::milliseconds(interval.count() - since), context, deliverNow);
    });
    return [state, arrive = std::move(arrive)](T value) {
        {
            const std::lock_guard lock(state->mutex);
            state->waiting = std::move(value);
            if (state->queued) return;
            state->queued = true;
        }
        arrive();
    };
}

}  // namespace quenmar
