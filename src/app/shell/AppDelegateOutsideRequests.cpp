// The rules every request outside the Assist conversations shares (the rewrite road, the document
// summary): one at a time, beside the conversations' own limit, and only with the user's consent to send
// text to the configured endpoint.

#include "app/shell/AppDelegate.h"

namespace quenmar {

bool AppDelegate::mayStartOutsideTab() const {
    if (requestInProgress) return false;
    if (runner_ && runner_->isRunning()) return false;
    return conversations_->startCheck(0).kind == AssistStartCheck::Kind::mayStart;
}

bool AppDelegate::mayStartInTab() {
    const bool outsideRunning = requestInProgress || (runner_ && runner_->isRunning());
    if (conversations_->startCheck(outsideRunning ? 1 : 0).kind == AssistStartCheck::Kind::mayStart)
        return true;
    showRequestInProgressNotice();
    return false;
}

void AppDelegate::showRequestInProgressNotice() {
    // TODO(dialogs): the alert
}

bool AppDelegate::ensureEndpointConsent() {
    if (configuration_.hasCurrentEndpointConsent()) return true;
    // TODO(dialogs): the alert
    return false;
}

}  // namespace quenmar
