#pragma once

// The one streamed engine run that the session of a website or Confluence sheet has at a time, and what
// every such session does alike with it: numbering the runs so that reports of a run that is no longer
// current are dropped, handing reports to the main thread, keeping the run's engine for Stop, and ending
// an engine that starts after Stop, after the run was given up, or after the session went away.
//
// A streamed run has no time bound: it ends when the engine ends, or when the session stops it or gives
// it up. Main thread only, apart from what the handlers given to `stream` run on the engine's thread.

#include "app/engine/ExtensionRuns.h"
#include "app/engine/RunningEngine.h"
#include "app/knowledge/core/KnowledgeRunLines.h"
#include "app/ui/WorkEvent.h"
#include "common/DeliverOn.h"
#include "common/Result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

class KnowledgeSheetRun {
public:
    using Completion =
        std::function<void(Result<QString, ExtensionRunError>, std::optional<QString> lastAnswer)>;

    // `owner`: the session; reports are dropped once it is gone.
    explicit KnowledgeSheetRun(QObject* owner);
    // Gives the current run up, so that its engine ends even when its start is still on the way.
    ~KnowledgeSheetRun();

    KnowledgeSheetRun(const KnowledgeSheetRun&) = delete;
    KnowledgeSheetRun& operator=(const KnowledgeSheetRun&) = delete;

    // Gives the current run up and numbers a new one, whose output is sorted by `lines` (none for a
    // single-shot run, which streams nothing). Returns its number.
    qint64 begin(std::shared_ptr<KnowledgeRunLines> lines);

    using LineHandler = std::function<void(const QString&)>;

    // Runs the engine for the run just begun. `onLine` gets every output line on the engine's thread;
    // `completion` gets the end of the run, with the last answer line, on the main thread, only while the
    // run is current. Its engine is kept for `stop`.
    void stream(ExtensionRuns& runner, const QStringList& arguments, std::optional<QByteArray> input,
                ConnectionSecrets secrets, LineHandler onLine, Completion completion);

    // A handler for the engine's thread that hands its value to `receive` on the main thread, only while
    // `run` is current.
    template <class T>
    std::function<void(T)> toMainThread(qint64 run, std::function<void(T)> receive) {
        return deliverOn(owner_, [this, run, receive = std::move(receive)](T value) {
            if (isCurrent(run)) receive(std::move(value));
        });
    }

    qint64 current() const { return run_; }
    bool isCurrent(qint64 run) const { return run == run_; }

    // Ends the current run's engine, or, when it has not started yet, ends it the moment it starts.
    void stop();
    // The current run has ended: nothing is left to stop.
    void ended();
    // Gives the current run up: its later reports are dropped and its engine is ended, now or when it
    // starts.
    void abandon();

private:
    void receive(const std::shared_ptr<RunningEngine>& engine, qint64 run);

    QPointer<QObject> owner_;
    qint64 run_ = 0;
    std::shared_ptr<KnowledgeRunLines> lines_;
    std::shared_ptr<RunningEngine> engine_;
    bool stopBeforeStart_ = false;
};

// How an indexing run ended, for the work notification: by the result's outcome word, else (no result)
// by whether the user stopped the run.
WorkEvent::Outcome indexingOutcome(const std::optional<QString>& resultOutcome, bool stopped);

}  // namespace quenmar
