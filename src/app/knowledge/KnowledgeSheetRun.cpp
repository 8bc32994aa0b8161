/*
 * Keeps one streamed run at a time and recognises late reports by number: giving a run up raises
 * run_, so callbacks that captured the older number find themselves stale. begin has to precede
 * stream, which captures the number and the line sorter that begin set. The callbacks share
 * ownership of the sorter, so it outlives this object when the engine reports late.
 */
#include "app/knowledge/KnowledgeSheetRun.h"

namespace quenmar {

KnowledgeSheetRun::KnowledgeSheetRun(QObject* owner) : owner_(owner) {}

KnowledgeSheetRun::~KnowledgeSheetRun() {
    if (lines_) lines_->cancel();
}

qint64 KnowledgeSheetRun::begin(std::shared_ptr<KnowledgeRunLines> lines) {
    // Comes before the new sorter is stored, because abandon cancels whichever one lines_ holds.
    abandon();
    lines_ = std::move(lines);
    return run_;
}

void KnowledgeSheetRun::stream(ExtensionRuns& runner, const QStringList& arguments,
                               std::optional<QByteArray> input, ConnectionSecrets secrets, LineHandler onLine,
                               Completion completion) {
    // Copied because the members change with the next begin. The callbacks use lines without a
    // null check, so a streamed run needs a sorter.
    const qint64 run = run_;
    const std::shared_ptr<KnowledgeRunLines> lines = lines_;
    auto started = toMainThread<std::shared_ptr<RunningEngine>>(
        run, [this, run](std::shared_ptr<RunningEngine> engine) { receive(engine, run); });
    auto ended =
        deliverOn(owner_, [this, run, completion = std::move(completion)](
                              Result<QString, ExtensionRunError> result, std::optional<QString> last) {
            if (isCurrent(run)) completion(std::move(result), std::move(last));
        });
    runner.runExtensionStreaming(
        arguments, std::move(input), std::move(secrets), std::move(onLine),
        [lines, started = std::move(started)](std::shared_ptr<RunningEngine> engine) {
            // A run given up meanwhile ends its engine here, on the engine's thread.
            if (lines->started(engine)) started(std::move(engine));
        },
        [lines, ended = std::move(ended)](Result<QString, ExtensionRunError> result) mutable {
            ended(std::move(result), lines->ended());
        });
}

void KnowledgeSheetRun::receive(const std::shared_ptr<RunningEngine>& engine, qint64 run) {
    // If run 3 is given up, its engine arrives while run_ is 4. It is ended here without touching
    // engine_, which may already hold run 4's engine.
    if (!isCurrent(run)) {
        if (engine && engine->isRunning()) engine->terminate();
        return;
    }
    engine_ = engine;
    if (stopBeforeStart_ && engine_) engine_->terminate();
}

void KnowledgeSheetRun::stop() {
    if (engine_) {
        engine_->terminate();
    } else {
        stopBeforeStart_ = true;
    }
}

void KnowledgeSheetRun::ended() {
    engine_.reset();
    stopBeforeStart_ = false;
}

void KnowledgeSheetRun::abandon() {
    ++run_;
    if (lines_) lines_->cancel();
    if (engine_ && engine_->isRunning()) engine_->terminate();
    // Last, since it drops the engine_ just used, and clears a pending stop that would otherwise
    // end the next run's engine.
    ended();
}

WorkEvent::Outcome indexingOutcome(const std::optional<QString>& resultOutcome, bool stopped) {
    // The stopped flag counts only without a result: a "partial" result stays partial even after
    // Stop. Any other word counts as finished.
    if (!resultOutcome) return stopped ? WorkEvent::Outcome::stopped : WorkEvent::Outcome::failed;
    if (*resultOutcome == QStringLiteral("stopped")) return WorkEvent::Outcome::stopped;
    if (*resultOutcome == QStringLiteral("failed")) return WorkEvent::Outcome::failed;
    if (*resultOutcome == QStringLiteral("partial")) return WorkEvent::Outcome::partial;
    return WorkEvent::Outcome::finished;
}

}  // namespace quenmar
