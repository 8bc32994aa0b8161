#include "app/assist/AssistConversationKeeper.h"

#include "app/assist/AssistConversation.h"
#include "app/assist/AssistConversations.h"
#include "app/conversations/ConversationsSettings.h"

namespace quenmar {

AssistConversationKeeper::AssistConversationKeeper(ConversationKeeper& keeper) : keeper_(&keeper) {}

void AssistConversationKeeper::save(AssistConversation& conversation) {
    if (keeper_) keeper_->save(keptPointer(conversation.weak_from_this().lock()));
}

void AssistConversationKeeper::cleared(AssistConversation& conversation) {
    if (keeper_) keeper_->cleared(keptPointer(conversation.weak_from_this().lock()));
}

void AssistConversationKeeper::rememberOpenTabs(AssistConversations& conversations) {
    if (keeper_) keeper_->rememberOpenTabs(&conversations.openConversations());
}

bool AssistConversationKeeper::keepsConversations() const {
    return keeper_ && ConversationsSettings::keep(keeper_->defaults());
}

bool AssistConversationKeeper::hasSavableContent(const AssistConversation& conversation) const {
    return ConversationKeeper::hasSavableContent(conversation.kept());
}

}  // namespace quenmar
