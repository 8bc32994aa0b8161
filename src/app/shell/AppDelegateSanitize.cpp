// Sanitize: a copy of the selection with hosts, addresses and secrets replaced by placeholders, shown in
// an Assist window; the document and the clipboard stay as they were. The work runs as a request of an
// Assist conversation, on that conversation's runner, so it follows the conversations' rules.

#include "app/shell/AppDelegate.h"
#include "common/DeliverOn.h"
#include "selection/AppSelectionSession.h"

namespace quenmar {

void AppDelegate::startRedaction(std::shared_ptr<AppSelectionSession> selection) {
    if (!mayStartInTab()) return;
    const std::optional<int> conversation = conversations_->conversationForSelectionWork();
    if (!conversation) {
        conversations_->showTabLimit();
        return;
    }
    conversations_->requestStarted(*conversation);
    updateBusyIndicator();
    std::shared_ptr<RewriteRunner> runner = conversations_->runnerOf(*conversation);
    if (!runner) runner = runner_;
    conversations_->setTranslationSelection(*conversation, selection);
    conversations_->showRedacting(*conversation, [weak = std::weak_ptr<RewriteRunner>(runner)] {
        if (const auto held = weak.lock()) held->cancel();
    });
    conversations_->opened(*conversation);
    // One claim of the runner: the request refuses by itself when the runner is busy.
    runner->run(RewriteMode::sanitize, std::move(selection), false,
                deliverOn(this, [this, conversation =
                                           *conversation](Result<RewrittenText, RewriteRunnerError> result) {
                    conversations_->requestEnded(conversation);
                    updateBusyIndicator();
                    if (result) {
                        conversations_->showSanitized(conversation, result->text, result->placeholders);
                    } else if (result.error().kind() == RewriteRunnerError::Case::cancelled) {
                        // The runner's own text speaks of a document summary.
                        conversations_->showError(conversation, QStringLiteral("Redaction was cancelled."));
                    } else {
                        conversations_->showError(conversation, result.error().message());
                    }
                }));
}

}  // namespace quenmar
