#pragma once

// The "Conversation History" window's controller: lists the saved conversations, opens one into an Assist
// tab and deletes one, through the keeper; and brings saved conversations back as tabs (the remembered
// tabs at the first Ask of a run, and when Tabs in Ask is switched on). Main thread only; the keeper's
// answers come back there. The window is made on the first show and kept.

#include "app/conversations/ConversationDeletePrompt.h"
#include "app/conversations/ConversationHistoryModel.h"
#include "app/conversations/ConversationHistoryView.h"
#include "app/conversations/ConversationKeeper.h"
#include "app/conversations/KeptConversation.h"
#include "app/ui/Dialogs.h"

#include <QObject>

#include <functional>
#include <memory>

namespace quenmar {

class ConversationHistory final : public QObject {
    Q_OBJECT

public:
    static constexpr int kRestoreLimit = 8;

    using ViewFactory = std::function<std::unique_ptr<ConversationHistoryView>()>;
    // Runs the next restore step later, one step per turn of the event loop.
    using Hop = std::function<void(std::function<void()> step)>;
    using DeleteConfirmer = std::function<void(const ConversationDeleteRequest&, QObject* window,
                                               std::function<void(bool)> answer)>;

    struct Dependencies {
        ConversationKeeper& keeper;
        OpenConversations& manager;
        ui::Dialogs& dialogs;
        ViewFactory makeView;
        // The model name handed to a reopened conversation.
        std::function<QString()> model;
        // Called after a saved conversation was reopened into a conversation.
        std::function<void(const KeptConversationPointer&)> reopened;
        // Default: a zero-time timer of the controller.
        Hop hop = {};
    };

    explicit ConversationHistory(Dependencies dependencies, QObject* parent = nullptr);
    ~ConversationHistory() override;

    // Builds the window if needed, brings it to the front and reloads the list.
    void show();
    // Opens a saved conversation; `completion` runs once the attempt is over.
    void open(const ConversationHistoryRow& row, std::function<void()> completion = {});
    // Deletes it without asking.
    void remove(const ConversationHistoryRow& row);
    // Saves the open unsaved conversations, then brings back the remembered tabs; `completion` gets how
    // many conversations were added.
    void bringBackTabs(const QStringList& remembered, const std::optional<QString>& selecting, bool inFront,
                       std::function<void(int added)> completion = {});

    const ConversationHistoryModel& history() const { return history_; }
    const QString& statusText() const { return statusText_; }
    // Replaces the question asked before a delete (the prompt on the window by default).
    void setDeleteConfirmer(DeleteConfirmer confirmer) { deleteConfirmer_ = std::move(confirmer); }

private:
    struct Restore;

    void buildViewIfNeeded();
    void listAgain();
    void reload(const Result<ConversationKeeper::Rows, ConversationsFailure>& result);
    void setStatus(const QString& text);
    void refreshTable();
    void updateButtons();
    std::optional<ConversationHistoryRow> selectedRow() const;
    KeptConversationPointer openConversation(const QString& savedID) const;
    QStringList openSavedIDs() const;
    void opened(const QString& id, const ReopenedConversation& reopened);
    void restore(ConversationKeeper::Reopened conversations, const std::optional<QString>& selecting,
                 bool inFront, std::function<void(int)> completion);
    void step(const std::shared_ptr<Restore>& restore);
    bool keepingTabs() const;
    void deleteClicked();

    Dependencies dependencies_;
    DeleteConfirmer deleteConfirmer_;
    std::unique_ptr<ConversationHistoryView> view_;
    ConversationHistoryModel history_;
    QString statusText_;
    int restorePass_ = 0;
};

}  // namespace quenmar
