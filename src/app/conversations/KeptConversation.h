#pragma once

// The Assist conversations as the conversation keeper and the History window reach them: one conversation
// (`KeptConversation`) and the set of open ones (`OpenConversations`). The Assist conversations implement
// both; conversations are held by shared pointers. Everything here is used on the main thread only.

#include "app/conversations/ReopenedConversation.h"
#include "app/conversations/SavedConversation.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace quenmar {

class OpenConversations;

// What the keeper keeps on a conversation between saves. A fresh start of the conversation clears it too
// (no saved identifier, the generation raised, no failure shown, nothing remembered).
struct ConversationSaveState {
    // The identifier of its saved copy: set once its first save succeeded, or when it is reopened from the
    // history. Prompts about a kept copy ask this.
    std::optional<QString> savedID;
    // The identifier its first save writes under, until one succeeded: a failed save keeps nothing.
    std::optional<QString> firstSaveID;
    // Raised whenever the conversation is cleared or starts anew, so that the outcome of an older write no
    // longer speaks to the user.
    qint64 saveGeneration = 0;
    // A failed save has been reported in this generation.
    bool saveFailureShown = false;
    // Files it used before being reopened and not added again, by name.
    QMap<QString, SavedFile> rememberedFiles;
    // Connections it read earlier and no longer has attached.
    QStringList forgottenSystems;

    // The identifier of its copy, kept or being written: what names it among the saved conversations.
    std::optional<QString> identifier() const { return savedID ? savedID : firstSaveID; }
};

// Places a window that is brought back: given the window (any QObject of it).
using WindowPlacement = std::function<void(QObject* window)>;

class KeptConversation {
public:
    virtual ~KeptConversation() = default;

    virtual ConversationSaveState& saveState() = 0;

    // The session; null until the conversation was used or reopened.
    virtual const AssistSession* session() const = 0;
    virtual std::optional<AssistContext> latestContext() const = 0;
    virtual std::optional<QString> groupName() const = 0;
    // Shown.
    virtual bool isOpen() const = 0;
    // A selection-task window, never saved.
    virtual bool isStandalone() const = 0;
    // The open conversations it belongs to; null when it has none or they are gone.
    virtual OpenConversations* owner() const = 0;
    // Asks the owner's keeper to save it; nothing for a standalone conversation or without a keeper.
    virtual void keep() = 0;

    // Of its window: a question is running.
    virtual bool isProcessing() const = 0;
    // The name the user gave it.
    virtual std::optional<QString> customTitle() const = 0;
    // The transcript as saved documents keep it.
    virtual QList<SavedTranscriptEntry> transcriptRecord() const = 0;
    // Appends a note bubble to the transcript, marks the transcript as holding something and reveals it.
    virtual void showNote(const QString& text) = 0;
    // Says in it that no tab can open while the tab limit is reached (one note, gone once the limit no
    // longer holds).
    virtual void showTabLimit() = 0;
    // Stops what runs, ends the session and closes (or hides) the window.
    virtual void closeOrCancel() = 0;

    // Installs a saved conversation (session, transcript, notes, names), sets its saved identifier to `id`
    // and shows the window for chat, placed by `place` (none: the ordinary presentation).
    virtual void reopen(const ReopenedConversation& conversation, const QString& id, const QString& model,
                        const WindowPlacement& place) = 0;
    // After a reopen, with a session: pushes the web-search switch to the window, refreshes it and the
    // chips.
    virtual void refreshAfterReopen() = 0;
    // Keeps the attached-sources refresher running for it.
    virtual void setHoldsSourcesRefresher(bool holds) = 0;
};

using KeptConversationPointer = std::shared_ptr<KeptConversation>;

class OpenConversations {
public:
    virtual ~OpenConversations() = default;

    // Tabs in Ask is on.
    virtual bool tabsEnabled() const = 0;
    // The open conversations in their own order, and in tab order.
    virtual QList<KeptConversationPointer> open() const = 0;
    virtual QList<KeptConversationPointer> openInTabOrder() const = 0;
    // The selected conversation (it may be closed); null when none.
    virtual KeptConversationPointer selected() const = 0;
    // The selected conversation if it is open, else the last open one, else the first.
    virtual KeptConversationPointer active() const = 0;

    // Reveals the Ask windows with the conversation selected and presents its window.
    virtual void show(const KeptConversationPointer& conversation) = 0;
    // Bookkeeping after its window was shown: it joins the tabs and becomes the selected one.
    virtual void opened(const KeptConversationPointer& conversation) = 0;
    // A restored conversation joins the tabs without being selected.
    virtual void openedInBackground(const KeptConversationPointer& conversation) = 0;
    // Where new work goes; null with tabs on and 8 tabs open.
    virtual KeptConversationPointer conversationForNewWork() = 0;
    // Where a restored conversation goes; null with tabs off or 8 tabs open.
    virtual KeptConversationPointer conversationForRestore() = 0;
    // How a restored window is placed: in front, or without taking the front from another application.
    virtual WindowPlacement restorePlacement(bool inFront) = 0;
    // Ends a restore: selects `selecting` (when given and open) and places its window.
    virtual void finishedRestoring(const KeptConversationPointer& selecting, bool inFront) = 0;
};

}  // namespace quenmar
