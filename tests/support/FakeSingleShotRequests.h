#pragma once

// The requests of the rewrite road, the sanitize action and the document summary, for tests of their
// controllers. Every request is recorded and held until the test ends it (finish..., or claim.failHeld);
// the one-request rule and the Stop behave as FakeRunClaim says. Completions run on the test's thread.

#include "app/engine/SingleShotRequests.h"
#include "support/FakeRunClaim.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quenmar::testing {

class FakeSingleShotRequests final : public SingleShotRequests {
public:
    struct Rewrite {
        RewriteMode mode;
        std::shared_ptr<AppSelectionSession> selection;
        bool applyToDocument;
        std::function<void(Result<RewrittenText, RewriteRunnerError>)> completion;
    };
    struct DocumentSummary {
        ExtractedDocument document;
        DocumentSummaryStyle style;
        std::function<void(Result<DocumentSummaryResult, RewriteRunnerError>)> completion;
    };

    // Accepted requests, in order (refused ones are not recorded).
    std::vector<Rewrite> rewrites;
    std::vector<DocumentSummary> summaries;
    FakeRunClaim claim;

    using SingleShotRequests::run;
    void run(RewriteMode mode, std::shared_ptr<AppSelectionSession> selection, bool applyToDocument,
             std::function<void(Result<RewrittenText, RewriteRunnerError>)> completion) override {
        if (claim.claim(completion))
            rewrites.push_back({mode, std::move(selection), applyToDocument, completion});
    }

    void runDocumentSummary(
        const ExtractedDocument& document, DocumentSummaryStyle style,
        std::function<void(Result<DocumentSummaryResult, RewriteRunnerError>)> completion) override {
        if (claim.claim(completion)) summaries.push_back({document, style, completion});
    }

    bool isRunning() const override { return claim.isRunning(); }
    void cancel() override { ++claim.cancels; }

    // Ends the held rewrite, or the held document summary, with its answer.
    void finishRewrite(RewrittenText text) {
        if (recorded(rewrites, "finishRewrite")) claim.succeed(rewrites.back().completion, std::move(text));
    }
    void finishDocumentSummary(DocumentSummaryResult result) {
        if (recorded(summaries, "finishDocumentSummary"))
            claim.succeed(summaries.back().completion, std::move(result));
    }

private:
    // A step on a request that was never made fails the test instead of reading past the list.
    template <typename Request>
    static bool recorded(const std::vector<Request>& requests, const char* step) {
        if (!requests.empty()) return true;
        ADD_FAILURE() << "FakeSingleShotRequests::" << step << ": no request was made";
        return false;
    }
};

}  // namespace quenmar::testing
