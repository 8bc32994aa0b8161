#pragma once

// What the rewrite road, the sanitize action and the document summary need of a runner: their requests,
// whether one is running, and the Stop. RewriteRunner implements it; tests use a fake.
//
// A second request while one runs completes at once, on the caller's thread, with alreadyRunning.
// Completions otherwise come on a background thread; callers move to the main thread.

#include "app/config/DocumentSummaryResult.h"
#include "app/config/ExtractedDocument.h"
#include "app/config/RewriteMode.h"
#include "app/engine/DocumentSummaryStyle.h"
#include "app/engine/RewriteRunnerError.h"
#include "app/engine/RewrittenText.h"
#include "common/Result.h"

#include <functional>
#include <memory>

namespace quenmar {

class AppSelectionSession;

class SingleShotRequests {
public:
    virtual ~SingleShotRequests() = default;

    // Rewrites the captured selection. With applyToDocument the result is written back through the
    // guarded replacement before the completion (selectionChanged, carrying the rewritten text, when the
    // document did not take it: the selection moved meanwhile, the write was refused or not seen in place;
    // the session's lastWrite() and lastError() say which); without it the document is left alone. The
    // rewrite that is written back has no Stop of its own, so it is bounded in time; the one that is not has
    // its window's Cancel.
    virtual void run(RewriteMode mode, std::shared_ptr<AppSelectionSession> selection, bool applyToDocument,
                     std::function<void(Result<RewrittenText, RewriteRunnerError>)> completion) = 0;

    // The rewrite with write-back, completing with success once the document holds the rewritten text.
    void run(RewriteMode mode, std::shared_ptr<AppSelectionSession> selection,
             std::function<void(Result<void, RewriteRunnerError>)> completion);

    virtual void runDocumentSummary(
        const ExtractedDocument& document, DocumentSummaryStyle style,
        std::function<void(Result<DocumentSummaryResult, RewriteRunnerError>)> completion) = 0;

    // Whether a request of this runner is in progress.
    virtual bool isRunning() const = 0;
    // The Stop: the running request ends with cancelled. A cancel while nothing runs has no effect.
    virtual void cancel() = 0;
};

}  // namespace quenmar
