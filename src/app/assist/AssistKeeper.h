#pragma once

// What the conversations ask of the service that keeps them on this computer: save one after a change,
// forget one that was cleared, remember the open tabs, and whether keeping is on. The application's
// conversation keeper stands behind it (AssistConversationKeeper); tests of the conversations' own rules
// use a recording fake.

namespace quenmar {

class AssistConversation;
class AssistConversations;

class AssistKeeper {
public:
    virtual ~AssistKeeper() = default;

    // Saves when keeping is on and there is something to save; otherwise does nothing.
    virtual void save(AssistConversation& conversation) = 0;
    // The conversation's content is being dropped: its pending save is dropped and its saved copy deleted.
    virtual void cleared(AssistConversation& conversation) = 0;
    virtual void rememberOpenTabs(AssistConversations& conversations) = 0;
    // The user default "conversationsKeep".
    virtual bool keepsConversations() const = 0;
    // Whether the conversation holds anything a saved conversation would keep.
    virtual bool hasSavableContent(const AssistConversation& conversation) const = 0;
};

}  // namespace quenmar
