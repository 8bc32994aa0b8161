/*
 * Passes tab and history requests on to the conversation keeper and the Conversation History,
 * holding both by reference, so they must outlive it. Only restoring adds a step of its own: it
 * pauses the keeper's remembering around the operation.
 */
#include "app/assist/AssistTabHistory.h"

#include "app/conversations/ConversationHistory.h"
#include "app/conversations/ConversationKeeper.h"

#include <QPointer>

namespace quenmar {

QStringList ConversationTabHistory::rememberedTabs() const {
    return keeper_.rememberedTabs();
}

std::optional<QString> ConversationTabHistory::rememberedSelectedTab() const {
    return keeper_.rememberedSelectedTab();
}

void ConversationTabHistory::restoreTabs(const QStringList& ids, std::function<void(int added)> done) {
    // The window shown meanwhile becoming key or closing would overwrite the tabs still to come back.
    keeper_.setRememberingPaused(true);
    // The keeper is held weakly because it may be gone when the answer comes. Remembering resumes
    // before `done` runs, so changes made there are no longer under the pause. The pause ends only
    // in this callback.
    history_.bringBackTabs(ids, std::nullopt, false,
                           [keeper = QPointer(&keeper_), done = std::move(done)](int added) {
                               if (keeper) keeper->setRememberingPaused(false);
                               if (done) done(added);
                           });
}

void ConversationTabHistory::bringBackTabs(const QStringList& remembered,
                                           const std::optional<QString>& selecting, bool inFront) {
    history_.bringBackTabs(remembered, selecting, inFront);
}

void ConversationTabHistory::show() {
    history_.show();
}

}  // namespace quenmar
