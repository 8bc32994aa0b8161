/*
 * Lets a run's engine thread and its session share the final line and the cancel decision under
 * one lock. started() tests the flag and stores the engine in one locked step, and cancel() sets
 * the flag and takes the engine in another, so whichever comes second terminates the engine.
 */
#include "app/knowledge/core/KnowledgeRunLines.h"

namespace quenmar {

void KnowledgeRunLines::keepFinal(const QString& line) {
    std::lock_guard guard(lock_);
    last_ = line;
}

std::optional<QString> KnowledgeRunLines::last() const {
    std::lock_guard guard(lock_);
    return last_;
}

bool KnowledgeRunLines::started(const std::shared_ptr<RunningEngine>& engine) {
    {
        std::lock_guard guard(lock_);
        if (!cancelled_) {
            engine_ = engine;
            return true;
        }
    }
    // Terminated outside the lock: it signals the process and must not wait on us.
    if (engine) engine->terminate();
    return false;
}

std::optional<QString> KnowledgeRunLines::ended() {
    std::lock_guard guard(lock_);
    // After this a late cancel() finds no engine to terminate.
    engine_.reset();
    return last_;
}

void KnowledgeRunLines::cancel() {
    std::shared_ptr<RunningEngine> engine;
    {
        std::lock_guard guard(lock_);
        cancelled_ = true;
        engine = std::move(engine_);
        engine_.reset();
    }
    if (engine) engine->terminate();
}

bool KnowledgeRunLines::isCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

}  // namespace quenmar
