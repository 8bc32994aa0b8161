#pragma once

// The Assist conversations as the conversation keeper and the History window reach them. Every
// conversation holds its own KeptAssistConversation and the collection its OpenAssistConversations, so the
// keeper meets the same object for the same conversation as long as it lives; a pointer to one shares the
// conversation's ownership (a write under way keeps its conversation alive). They only translate: the rules
// stay with the conversation, the collection and the keeper. Main thread only.

#include "app/conversations/KeptConversation.h"

#include <memory>

namespace quenmar {

class AssistConversation;
class AssistConversations;

class KeptAssistConversation final : public KeptConversation {
public:
    explicit KeptAssistConversation(AssistConversation& conversation) : conversation_(conversation) {}
    KeptAssistConversation(const KeptAssistConversation&) = delete;
    KeptAssistConversation& operator=(const KeptAssistConversation&) = delete;

    AssistConversation& conversation() const { return conversation_; }

    ConversationSaveState& saveState() override;
    const AssistSession* session() const override;
    std::optional<AssistContext> latestContext() const override;
    std::optional<QString> groupName() const override;
    bool isOpen() const override;
    bool isStandalone() const override;
    OpenConversations* owner() const override;
    void keep() override;
    bool isProcessing() const override;
    std::optional<QString> customTitle() const override;
    QList<SavedTranscriptEntry> transcriptRecord() const override;
    void showNote(const QString& text) override;
    void showTabLimit() override;
    void closeOrCancel() override;
    void reopen(const ReopenedConversation& conversation, const QString& id, const QString& model,
                const WindowPlacement& place) override;
    void refreshAfterReopen() override;
    void setHoldsSourcesRefresher(bool holds) override;

private:
    AssistConversation& conversation_;
};

class OpenAssistConversations final : public OpenConversations {
public:
    explicit OpenAssistConversations(AssistConversations& conversations) : conversations_(conversations) {}
    OpenAssistConversations(const OpenAssistConversations&) = delete;
    OpenAssistConversations& operator=(const OpenAssistConversations&) = delete;

    bool tabsEnabled() const override;
    QList<KeptConversationPointer> open() const override;
    QList<KeptConversationPointer> openInTabOrder() const override;
    KeptConversationPointer selected() const override;
    KeptConversationPointer active() const override;
    void show(const KeptConversationPointer& conversation) override;
    void opened(const KeptConversationPointer& conversation) override;
    void openedInBackground(const KeptConversationPointer& conversation) override;
    KeptConversationPointer conversationForNewWork() override;
    KeptConversationPointer conversationForRestore() override;
    WindowPlacement restorePlacement(bool inFront) override;
    void finishedRestoring(const KeptConversationPointer& selecting, bool inFront) override;

private:
    AssistConversations& conversations_;
};

// The keeper's pointer to a conversation: its own KeptAssistConversation, sharing the conversation's
// ownership. Null for null.
KeptConversationPointer keptPointer(const std::shared_ptr<AssistConversation>& conversation);
// The Assist conversation behind such a pointer, sharing the same ownership; null for null or for a
// conversation of another kind.
std::shared_ptr<AssistConversation> assistConversation(const KeptConversationPointer& conversation);

}  // namespace quenmar
