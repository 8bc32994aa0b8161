#pragma once

// The application's conversation keeper behind the conversations' keeper seam: every call hands the
// conversation, or the collection, to the keeper as it sees them (KeptAssistConversation,
// OpenAssistConversations); the keeper's own rules decide. Once the keeper is gone, nothing is saved or
// forgotten and keeping counts as off. Main thread only.

#include "app/assist/AssistKeeper.h"
#include "app/conversations/ConversationKeeper.h"

#include <QPointer>

namespace quenmar {

class AssistConversationKeeper final : public AssistKeeper {
public:
    explicit AssistConversationKeeper(ConversationKeeper& keeper);

    // Null once the keeper is gone.
    ConversationKeeper* keeper() const { return keeper_; }

    // A conversation not held by a shared pointer is never saved (a write must be able to hold it).
    void save(AssistConversation& conversation) override;
    void cleared(AssistConversation& conversation) override;
    void rememberOpenTabs(AssistConversations& conversations) override;
    bool keepsConversations() const override;
    bool hasSavableContent(const AssistConversation& conversation) const override;

private:
    QPointer<ConversationKeeper> keeper_;
};

}  // namespace quenmar
