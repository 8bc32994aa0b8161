// Opening chats, the tab commands and export, in the least form the question road needs until their own
// code replaces this file.

#include "app/assist/AssistController.h"

#include "app/assist/core/LogSessionKey.h"

namespace quenmar {

void AssistController::startAskSession(bool fromDock, bool) {
    if (!conversations_) return;
    const auto conversation = conversations_->conversationForNewWork();
    if (!conversation) {
        showTabLimit();
        return;
    }
    if (!conversation->session) {
        conversation->startedNew();
        AssistSession fresh;
        fresh.logSessionKey = makeLogSessionKey();
        conversation->session = fresh;
    }
    conversation->holdsSourcesRefresher = true;
    sourcesRefresher().open();
    conversation->controller().showChat(dependencies_.host->configuration().model, fromDock,
                                        conversation->keeping(), nullptr);
    conversations_->opened(conversation);
    conversation->refreshWebToggle();
    conversation->refreshChips();
}

void AssistController::showTabLimit() {
    if (!conversations_) return;
    if (const auto active = conversations_->active())
        active->controller().appendBubble(AssistBubbleRole::note,
                                          QStringLiteral("8 tabs are open. Close one to start another."));
}

void AssistController::openNewAssistTab() {
    startAskSession(false, true);
}

void AssistController::showConversationHistory() {
    if (dependencies_.showHistory) dependencies_.showHistory();
}

void AssistController::saveTranscript(const QString&, const std::shared_ptr<AssistConversation>&) {}

}  // namespace quenmar
