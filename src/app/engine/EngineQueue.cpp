#include "app/engine/EngineQueue.h"

#include <QThreadPool>

#include <deque>
#include <mutex>

namespace quenmar {
namespace {

// The work travels through a queue of our own rather than inside the pool's runnable: what a Qt mutex
// hands from thread to thread is invisible to the race detector, what a std::mutex hands over is not.
struct Pending {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
};

Pending& pending() {
    static Pending* const queue = new Pending();
    return *queue;
}

}  // namespace

void EngineQueue::run(std::function<void()> work) {
    // Never destroyed: destroying a pool waits for its work, and quitting must not wait for an engine.
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(64);
        created->setObjectName(QStringLiteral("quenmar-engine-requests"));
        return created;
    }();
    {
        std::lock_guard guard(pending().mutex);
        pending().work.push_back(std::move(work));
    }
    // One runnable per item, so the pool starts as many threads as there is work.
    pool->start([] {
        std::function<void()> next;
        {
            std::lock_guard guard(pending().mutex);
            next = std::move(pending().work.front());
            pending().work.pop_front();
        }
        next();
    });
}

}  // namespace quenmar
