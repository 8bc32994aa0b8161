#pragma once

// What an Assist conversation needs of its runner: a question, a selection task, whether one of them is
// running, and the Stop. The conversation's runner implements it (RewriteRunner); tests use a fake.
//
// A second request while one runs completes at once, on the caller's thread, with alreadyRunning.
// Completions and progress otherwise come on a background thread; callers move to the main thread.

#include "app/assist/core/AnswerDetail.h"
#include "app/conversations/core/AssistProgress.h"
#include "app/conversations/core/AssistRequest.h"
#include "app/conversations/core/AssistTask.h"
#include "app/engine/AssistAnswer.h"
#include "app/engine/AssistResult.h"
#include "app/engine/RewriteRunnerError.h"
#include "app/engine/TranslationLanguage.h"
#include "common/Result.h"

#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

struct AssistSession;

class ChatRuns {
public:
    virtual ~ChatRuns() = default;

    // One question of the conversation. Progress lines go to onProgress (when given) while the engine
    // works, before the completion.
    virtual void runAssistChat(const AssistSession& session, const QString& question, AnswerDetail detail,
                               std::function<void(const AssistProgress&)> onProgress,
                               std::function<void(Result<AssistAnswer, RewriteRunnerError>)> completion) = 0;

    // An explain, draft-reply or translate task on a selection.
    virtual void runAssist(AssistTask task, const AssistRequest& request,
                           std::optional<TranslationLanguage> language, AnswerDetail detail,
                           std::function<void(Result<AssistResult, RewriteRunnerError>)> completion) = 0;

    // Whether a request of this runner is in progress.
    virtual bool isRunning() const = 0;
    // The Stop: the running request ends with cancelled. A cancel while nothing runs has no effect.
    virtual void cancel() = 0;
};

}  // namespace quenmar
