#pragma once

// Assist conversations as plain records, for the keeper and the History window: what they are asked is
// read from public fields, and what is done to them is recorded.

#include "app/conversations/ConversationKeeper.h"
#include "app/conversations/KeptConversation.h"

#include <QStringList>

namespace quenmar::test {

class FakeOpenConversations;

class FakeConversation final : public KeptConversation,
                               public std::enable_shared_from_this<FakeConversation> {
public:
    // A conversation with one question and its answer, not yet shown.
    static std::shared_ptr<FakeConversation> asked(
        const QString& question = QStringLiteral("Why is the disk full?"));

    ConversationSaveState state;
    std::optional<AssistSession> assistSession;
    std::optional<AssistContext> context;
    std::optional<QString> group;
    bool shown = false;
    bool standalone = false;
    FakeOpenConversations* ownedBy = nullptr;
    ConversationKeeper* keeper = nullptr;  // keep() saves through it
    bool processing = false;
    std::optional<QString> title;
    QList<SavedTranscriptEntry> transcript;

    // Recorded.
    QStringList notes;
    int closed = 0;
    int refreshed = 0;
    bool holdsRefresher = false;
    struct Reopening {
        QString id;
        QString model;
        bool placed = false;  // a placement was given
    };
    QList<Reopening> reopenings;

    ConversationSaveState& saveState() override { return state; }
    const AssistSession* session() const override { return assistSession ? &*assistSession : nullptr; }
    std::optional<AssistContext> latestContext() const override { return context; }
    std::optional<QString> groupName() const override { return group; }
    bool isOpen() const override { return shown; }
    bool isStandalone() const override { return standalone; }
    OpenConversations* owner() const override;
    void keep() override;
    bool isProcessing() const override { return processing; }
    std::optional<QString> customTitle() const override { return title; }
    QList<SavedTranscriptEntry> transcriptRecord() const override { return transcript; }
    void showNote(const QString& text) override { notes << text; }
    void showTabLimit() override { notes << QStringLiteral("8 tabs are open. Close one to start another."); }
    void closeOrCancel() override;
    void reopen(const ReopenedConversation& conversation, const QString& id, const QString& model,
                const WindowPlacement& place) override;
    void refreshAfterReopen() override { ++refreshed; }
    void setHoldsSourcesRefresher(bool holds) override { holdsRefresher = holds; }
};

// The open conversations, in one order (tab order and open order agree), with the Assist rules of where
// new and restored work goes.
class FakeOpenConversations final : public OpenConversations {
public:
    static constexpr int kTabLimit = 8;

    bool tabs = true;
    QList<std::shared_ptr<FakeConversation>> conversations;  // the ones made here or added; open or not
    std::shared_ptr<FakeConversation> selectedConversation;
    ConversationKeeper* keeper = nullptr;  // given to the conversations made here

    // Recorded.
    QList<std::shared_ptr<FakeConversation>> shownConversations;
    struct Finish {
        std::shared_ptr<FakeConversation> selecting;
        bool inFront = false;
    };
    QList<Finish> finishes;
    int placements = 0;  // windows placed by a restore placement

    // Adds an open conversation (selected) to the set.
    std::shared_ptr<FakeConversation> add(std::shared_ptr<FakeConversation> conversation);
    // `count` open conversations with content, each saved under "S1", "S2", ...
    void addSaved(int count);

    bool tabsEnabled() const override { return tabs; }
    QList<KeptConversationPointer> open() const override;
    QList<KeptConversationPointer> openInTabOrder() const override { return open(); }
    KeptConversationPointer selected() const override { return selectedConversation; }
    KeptConversationPointer active() const override;
    void show(const KeptConversationPointer& conversation) override;
    void opened(const KeptConversationPointer& conversation) override;
    void openedInBackground(const KeptConversationPointer& conversation) override;
    KeptConversationPointer conversationForNewWork() override;
    KeptConversationPointer conversationForRestore() override;
    WindowPlacement restorePlacement(bool inFront) override;
    void finishedRestoring(const KeptConversationPointer& selecting, bool inFront) override;

private:
    std::shared_ptr<FakeConversation> fake(const KeptConversationPointer& conversation) const;
    std::shared_ptr<FakeConversation> newTab();
    int openCount() const { return int(open().size()); }
};

}  // namespace quenmar::test
