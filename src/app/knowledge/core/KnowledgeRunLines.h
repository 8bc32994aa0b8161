#pragma once

// What a streamed knowledge run (a website or Confluence sheet's run) shares between the engine's thread
// and its session on the main thread, under one lock: the run's final line, whether the session gave the
// run up, and the engine once it has started.
//
// A session that goes, is invalidated or starts a newer run cancels the old run here. Its engine is then
// terminated at once when it has started, or on the engine's thread as soon as it starts: the start
// report that would have reached the session is dropped with it, and a streamed run has no time bound,
// so nothing else would ever end that engine.

#include "app/engine/RunningEngine.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace quenmar {

class KnowledgeRunLines {
public:
    virtual ~KnowledgeRunLines() = default;

    // Keeps `line` as the run's final line; a later one replaces it.
    void keepFinal(const QString& line);
    std::optional<QString> last() const;

    // On the engine's thread once the engine has started. The engine of a cancelled run is terminated
    // at once and false is returned; otherwise it is held until the run ends, so that cancel() can reach
    // it.
    bool started(const std::shared_ptr<RunningEngine>& engine);
    // The run has ended: lets go of the engine and gives the final line.
    std::optional<QString> ended();

    // The session gave the run up; ends its engine now or as soon as it starts.
    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex lock_;
    std::optional<QString> last_;
    bool cancelled_ = false;
    std::shared_ptr<RunningEngine> engine_;
};

}  // namespace quenmar
