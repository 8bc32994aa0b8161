#pragma once

// The Assist window controller as the conversations and the Assist controller see it: the show operations
// that put the window into a state or add to its transcript, the few fields they read and set, and one
// handler slot per action of the window. The window is passive: it calls the handlers its owners
// installed, and everything it shows arrives through these operations, on the main thread.
//
// The real window controller implements it through a thin adapter; tests use FakeAssistWindow.

#include "app/assist/core/AnswerDetail.h"
#include "app/assistwindow/AssistSidebarEntry.h"
#include "app/conversations/SavedConversation.h"
#include "app/conversations/core/AssistProgress.h"
#include "app/conversations/core/AssistTask.h"
#include "app/engine/AssistClarificationOption.h"
#include "app/engine/AssistContext.h"
#include "app/engine/AssistDatabaseQuery.h"
#include "app/engine/AssistResult.h"
#include "app/engine/AssistSourceStatus.h"
#include "app/engine/PendingWebApproval.h"
#include "app/engine/TranslationLanguage.h"
#include "app/engine/WebApprovalDecision.h"
#include "app/extensions/core/AssistSource.h"
#include "app/extensions/core/ExtensionDescription.h"
#include "app/rendering/MessageContent.h"
#include "app/ui/WorkPresence.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace quenmar {

// A one-time placement of a window about to be shown, in place of the ordinary presentation; it receives
// the window (any QObject of it).
using AssistPlacement = std::function<void(QObject* window)>;

// What the window calls. Owners set them; an empty slot means nobody listens (a handler returning a value
// then answers false or none).
struct AssistWindowHandlers {
    // Installed for every conversation by the Assist controller.
    std::function<void(AnswerDetail)> regenerateHandler;
    std::function<void(const QString& question)> askHandler;
    std::function<void(const QString& transcript)> exportHandler;
    std::function<void()> sessionEndedHandler;
    std::function<void()> clearTranscriptHandler;
    std::function<void(bool on)> webToggleHandler;
    std::function<void(const QString& command)> commandHandler;
    std::function<void(const QStringList& paths)> addFilesHandler;
    std::function<void()> detachAllHandler;
    std::function<void(const QString& name)> removeFileHandler;
    std::function<void(TranslationLanguage)> languageHandler;
    std::function<void(const QString& answer)> replaceHandler;
    std::function<void()> becameKeyHandler;
    std::function<void()> newTabHandler;
    std::function<bool()> historyAvailable;
    std::function<void()> historyHandler;
    // Installed by the conversations collection.
    std::function<void()> sidebarChanged;
    // The close button was pressed: true when the owner took care of it (the window stays).
    std::function<bool()> closeWindowHandler;
    // A tab or window is closed any other way: true when the close is taken over.
    std::function<bool()> closeTabHandler;
    std::function<std::optional<QRect>()> sidebarFrameProvider;
};

class AssistWindowPort {
public:
    virtual ~AssistWindowPort() = default;

    AssistWindowHandlers handlers;

    // --- Modes ----------------------------------------------------------------------------------------
    virtual void showChat(const QString& model, bool fromDock, bool keeping, AssistPlacement place) = 0;
    virtual void showRunning(AssistTask task, std::function<void()> onCancel) = 0;
    virtual void showResult(const AssistResult& result, bool keeping) = 0;
    virtual void showReplacementSucceeded() = 0;
    virtual void showError(const QString& message) = 0;
    // Ends the window's session: cancels work in progress, calls the session-ended handler, closes or
    // hides the window.
    virtual void closeOrCancel() = 0;
    // Brings the window on screen, in front and key (through its one-time placement when one is stored).
    virtual void present() = 0;
    virtual void configureWebToggle(bool on, bool enabled, const QString& tooltip) = 0;
    virtual AnswerDetail selectedDetail() const = 0;

    // --- A chat question ------------------------------------------------------------------------------
    virtual void showAsking(const QString& question, const std::optional<QString>& source,
                            std::function<void()> onCancel) = 0;
    virtual void showResuming(std::function<void()> onCancel) = 0;
    virtual void showStep(const AssistProgress& progress) = 0;
    virtual void showDatabaseQueries(const QList<AssistDatabaseQuery>& queries,
                                     const std::optional<QString>& source) = 0;
    virtual void appendAnswer(const QString& text, const AssistContext& context,
                              const std::optional<QString>& note, const QString& reasoning,
                              const QString& supporting) = 0;
    virtual void showWebApproval(const QList<PendingWebApproval>& items,
                                 std::function<void(const QList<WebApprovalDecision>&)> onDecided) = 0;
    virtual void showClarificationOptions(const QList<AssistClarificationOption>& options) = 0;
    virtual void showStopped() = 0;
    virtual void conversationCleared(const QString& showing) = 0;
    virtual void restoreTranscript(const QList<SavedTranscriptEntry>& entries) = 0;
    virtual void setChips(const QList<AssistSource>& attached, const QStringList& knowledge,
                          const QString& model, const QStringList& files, const QStringList& addedFiles,
                          const QMap<QString, AssistSourceStatus>& statuses) = 0;

    // --- Transcript and window helpers ----------------------------------------------------------------
    // Adds a bubble at the end of the transcript, counts it as content and reveals it; a reopen note is
    // left out when the transcript is saved again. A note bubble is how the conversation tells the user
    // something in its window.
    virtual void appendBubble(MessageRole role, const QString& text, bool reopenNote = false) = 0;
    // The transcript as saved conversations keep it: its bubbles (reopen notes left out), activities and
    // evidence, in order.
    virtual QList<SavedTranscriptEntry> transcriptRecord() const = 0;
    virtual void updateContext(const AssistContext& context) = 0;
    virtual void setAutomaticTitle(const QString& title) = 0;
    // Shows why a question cannot be sent now.
    virtual void presentBlockedSend(const QString& message) = 0;
    // Whether the user is looking at the window now.
    virtual WorkPresence presence() const = 0;

    // --- Work the shell runs in the window ------------------------------------------------------------
    // Busy with "Redacting the selection…" and a Cancel button that calls the handler.
    virtual void showRedacting(std::function<void()> onCancel) = 0;
    // The redacted copy and the values replaced; the document and clipboard are unchanged.
    virtual void showSanitized(const QString& text, const QStringList& placeholders) = 0;
    // A rewrite that could not be written back, offered for copying.
    virtual void showUnappliedRewrite(const QString& text, const QString& modeName) = 0;
    // The extensions the "/" commands and the source menus offer.
    virtual void setAvailableExtensions(const QList<ExtensionDescription>& extensions) = 0;

    // --- Fields ---------------------------------------------------------------------------------------
    virtual bool isProcessing() const = 0;
    virtual bool hasContent() const = 0;
    virtual QString composerText() const = 0;
    virtual bool showsReasoning() const = 0;
    virtual void setShowsReasoning(bool shows) = 0;
    virtual bool tabbed() const = 0;
    virtual void setTabbed(bool tabbed) = 0;
    virtual bool usesSidebar() const = 0;
    virtual void setUsesSidebar(bool usesSidebar) = 0;
    virtual bool standalone() const = 0;
    virtual void setStandalone(bool standalone) = 0;
    // --- The window as the arrangement of windows sees it ----------------------------------------------
    // The window's page for the tab host.
    virtual QObject* windowObject() const = 0;
    // The title the window shows now.
    virtual QString windowTitle() const = 0;
    virtual void updateSidebar(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                               const std::optional<QString>& newTabToolTip) = 0;
    virtual std::optional<QString> customTitle() const = 0;
    virtual void setCustomTitle(const std::optional<QString>& title) = 0;
    virtual std::optional<QString> firstQuestion() const = 0;
    virtual void setFirstQuestion(const std::optional<QString>& question) = 0;
    virtual std::optional<QString> sendBlockedReason() const = 0;
    // Every assignment restyles the Send button, even with the same value.
    virtual void setSendBlockedReason(const std::optional<QString>& reason) = 0;
};

}  // namespace quenmar
