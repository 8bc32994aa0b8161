#pragma once

// An Assist conversation's runner for tests of the conversation: questions and selection tasks are
// recorded and held until the test ends them (finish..., or claim.failHeld); progress lines are handed
// to the held question with progress(). The one-request rule and the Stop behave as FakeRunClaim says.
// Everything runs on the test's thread.

#include "app/engine/AssistSession.h"
#include "app/engine/ChatRuns.h"
#include "support/FakeRunClaim.h"

#include <gtest/gtest.h>

#include <vector>

namespace quenmar::testing {

class FakeChatRuns final : public ChatRuns {
public:
    struct Chat {
        AssistSession session;  // the copy the runner was given
        QString question;
        AnswerDetail detail;
        std::function<void(const AssistProgress&)> onProgress;
        std::function<void(Result<AssistAnswer, RewriteRunnerError>)> completion;
    };
    struct Task {
        AssistTask task;
        AssistRequest request;
        std::optional<TranslationLanguage> language;
        AnswerDetail detail;
        std::function<void(Result<AssistResult, RewriteRunnerError>)> completion;
    };

    // Accepted requests, in order (refused ones are not recorded).
    std::vector<Chat> chats;
    std::vector<Task> tasks;
    FakeRunClaim claim;

    void runAssistChat(const AssistSession& session, const QString& question, AnswerDetail detail,
                       std::function<void(const AssistProgress&)> onProgress,
                       std::function<void(Result<AssistAnswer, RewriteRunnerError>)> completion) override {
        if (claim.claim(completion))
            chats.push_back({session, question, detail, std::move(onProgress), completion});
    }

    void runAssist(AssistTask task, const AssistRequest& request, std::optional<TranslationLanguage> language,
                   AnswerDetail detail,
                   std::function<void(Result<AssistResult, RewriteRunnerError>)> completion) override {
        if (claim.claim(completion)) tasks.push_back({task, request, language, detail, completion});
    }

    bool isRunning() const override { return claim.isRunning(); }
    void cancel() override { ++claim.cancels; }

    // A progress line of the held question (dropped when it asked for none).
    void progress(const AssistProgress& line) {
        if (!recorded(chats, "progress")) return;
        if (chats.back().onProgress) chats.back().onProgress(line);
    }
    void finishChat(AssistAnswer answer) {
        if (recorded(chats, "finishChat")) claim.succeed(chats.back().completion, std::move(answer));
    }
    void finishTask(AssistResult result) {
        if (recorded(tasks, "finishTask")) claim.succeed(tasks.back().completion, std::move(result));
    }

private:
    // A step on a request that was never made fails the test instead of reading past the list.
    template <typename Request>
    static bool recorded(const std::vector<Request>& requests, const char* step) {
        if (!requests.empty()) return true;
        ADD_FAILURE() << "FakeChatRuns::" << step << ": no request was made";
        return false;
    }
};

}  // namespace quenmar::testing
