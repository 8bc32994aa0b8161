#pragma once

// Saves every Assist conversation that holds something, after each change it reports, while the user
// keeps conversations. The decision and the snapshot are made on the main thread; the writes run on the
// conversations queue, one at a time per conversation, and only the newest waiting state is written. The
// keeper also remembers which conversations are open as tabs, deletes the saved copy of a cleared
// conversation, and runs the History window's list, load, reopen and delete off the main thread.
//
// Every operation is called on the main thread; every completion is called there, once, while the keeper
// lives. At quit the waiting snapshots are written before the engines are stopped (5 s at most).

#include "app/conversations/ConversationsQueue.h"
#include "app/conversations/ConversationsStore.h"
#include "app/conversations/KeptConversation.h"
#include "app/conversations/ReopenedConversation.h"
#include "app/conversations/core/ConversationsFailure.h"
#include "app/conversations/core/UuidSource.h"
#include "common/Result.h"
#include "platform/Preferences.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace quenmar {

class ConversationKeeper final : public QObject {
    Q_OBJECT

public:
    static inline const QString openTabsKey = QStringLiteral("conversationsOpenTabs");
    static inline const QString selectedTabKey = QStringLiteral("conversationsSelectedTab");
    static inline const QString tabsKey = QStringLiteral("assistTabs");
    static constexpr std::chrono::milliseconds kQuitWait{5000};

    // One state of a conversation, ready to be written.
    struct Snapshot {
        QString id;
        QString title;
        QStringList sources;  // the document's systems
        SavedConversation document;
        qint64 generation = 0;
    };

    using Rows = QList<ConversationsStore::Row>;
    using Reopened = QList<std::pair<QString, ReopenedConversation>>;

    ConversationKeeper(std::shared_ptr<ConversationsStore> store, platform::Preferences& defaults,
                       ConversationsQueue& background = ConversationsQueue::shared(),
                       UuidSource uuids = randomUuidSource(), QObject* parent = nullptr);
    ~ConversationKeeper() override;

    platform::Preferences& defaults() const { return defaults_; }

    // Saves the conversation when it may be saved now; otherwise nothing.
    void save(const KeptConversationPointer& conversation);
    // The conversation was cleared or closed for good: its saved copy goes.
    void cleared(const KeptConversationPointer& conversation);
    // Remembers the saved identifiers of the open tabs, in tab order, and of the selected tab.
    void rememberOpenTabs(OpenConversations* conversations);
    // What to bring back at the next start.
    QStringList rememberedTabs() const;
    std::optional<QString> rememberedSelectedTab() const;
    // Set by the History window while it brings back tabs, so that the half-restored set is not remembered.
    bool rememberingPaused() const { return rememberingPaused_; }
    void setRememberingPaused(bool paused) { rememberingPaused_ = paused; }

    void list(std::function<void(Result<Rows, ConversationsFailure>)> completion);
    // `updatedAt`: when the store last saved it, for the reopen note.
    void load(const QString& id, const std::optional<QDateTime>& updatedAt,
              std::function<void(Result<ReopenedConversation, ConversationsFailure>)> completion);
    // The conversations that can be opened here, in the store's order; the others are left out.
    void reopen(const QStringList& ids, bool fill, const QStringList& skip, qint64 limit,
                std::function<void(Result<Reopened, ConversationsFailure>)> completion);
    // Announces the change before answering success.
    void remove(const QString& id, std::function<void(std::optional<ConversationsFailure>)> completion);

    // The conversation holds something worth saving.
    static bool hasSavableContent(const KeptConversation& conversation);
    // The title of the first question, else of the selected text, else "New conversation".
    static QString title(const KeptConversation& conversation, const QList<SavedTranscriptEntry>& transcript);

    // At quit (the application's aboutToQuit, or before the engine queue stops the engines, whichever comes
    // first): no tab is remembered any more, every waiting snapshot is written, and the queue is waited for,
    // `quitWait` at most.
    void finishSaving();
    bool isQuitting() const { return quitting_; }
    void setQuitWait(std::chrono::milliseconds wait) { quitWait_ = wait; }

signals:
    // A conversation's state was written to the store (a first save or a later one).
    void conversationKept();

private:
    struct Waiting {
        KeptConversationPointer conversation;
        Snapshot snapshot;
    };

    std::optional<Snapshot> snapshot(KeptConversation& conversation);
    void startNext(const KeptConversationPointer& conversation);
    void write(const KeptConversationPointer& conversation, Snapshot snapshot);
    void written(const KeptConversationPointer& conversation, const Snapshot& snapshot,
                 const std::optional<QString>& failure);
    void announceKept();

    std::shared_ptr<ConversationsStore> store_;
    platform::Preferences& defaults_;
    ConversationsQueue& background_;
    UuidSource uuids_;
    std::map<const KeptConversation*, Waiting> pending_;
    std::set<const KeptConversation*> running_;
    bool quitting_ = false;
    bool rememberingPaused_ = false;
    std::chrono::milliseconds quitWait_ = kQuitWait;
    int shutdownHook_ = 0;
};

}  // namespace quenmar
