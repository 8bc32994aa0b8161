#include "app/engine/EngineQueue.h"

#include <QThreadPool>

namespace quenmar {

void EngineQueue::run(std::function<void()> work) {
    // Never destroyed: destroying a pool waits for its work, and quitting must not wait for an engine.
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(64);
        created->setObjectName(QStringLiteral("quenmar-engine-requests"));
        return created;
    }();
    pool->start(std::move(work));
}

}  // namespace quenmar
