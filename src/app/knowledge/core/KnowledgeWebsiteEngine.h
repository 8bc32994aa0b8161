#pragma once

// How a website session reaches the engine: a streamed run (preview, add and index, refresh) that hands
// over every output line, the started engine and the outcome, and a single-shot run (save settings). Both
// call their handlers on a background thread.

#include "app/engine/ExtensionRunError.h"
#include "app/engine/ExtensionRuns.h"
#include "app/engine/RunningEngine.h"
#include "common/Result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quenmar {

struct KnowledgeWebsiteEngine {
    // A success carries the run's last line that is no progress line (streamed) or its trimmed output.
    using Outcome = Result<QString, ExtensionRunError>;
    using Completion = std::function<void(Outcome)>;
    using LineHandler = std::function<void(const QString& line)>;
    using StartHandler = std::function<void(std::shared_ptr<RunningEngine>)>;

    std::function<void(const QStringList& arguments, LineHandler onLine, StartHandler onStart,
                       Completion completion)>
        stream;
    std::function<void(const QStringList& arguments, Completion completion)> once;
};

namespace KnowledgeExtension {

// The runner's streamed and single-shot extension runs with no input and no secrets of their own; the
// single-shot run keeps no output on failure and, since nobody can stop it, is bounded in time.
KnowledgeWebsiteEngine websiteEngine(const std::shared_ptr<ExtensionRuns>& runner);

}  // namespace KnowledgeExtension

}  // namespace quenmar
