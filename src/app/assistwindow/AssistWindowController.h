#pragma once

// One Assist conversation's window: a chat, or a task on the user's selection (explain, draft a reply,
// translate, a redacted copy). It is passive. Its owners (the Assist conversations) install handlers on it
// and push state in through the show operations; it owns no request and decides nothing about
// conversations. A question goes from its bubble through the activity steps and a streamed draft to the
// answer with its evidence and note; the context meter follows the last answer.
//
// The controller keeps the window's state and the order of the transcript, and drives the window through
// AssistWindowView. Its sources are split by concern: window behaviour and lifecycle, show operations,
// the conversation's question road, the transcript flow, the context meter, and the composer and chips.
// Everything runs on the main thread.

#include "app/assist/core/AnswerDetail.h"
#include "app/assistwindow/AssistWindowControls.h"
#include "app/assistwindow/AssistWindowView.h"
#include "app/assistwindow/core/ActivityLines.h"
#include "app/assistwindow/core/AssistChips.h"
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
#include "platform/Preferences.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

namespace ui {
class Dialogs;
}

class AssistWindowController final : public QObject, public AssistWindowEvents {
    Q_OBJECT

public:
    // Runs `work` after `delay` on the main thread, unless `context` has gone by then.
    using Delay =
        std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> work)>;
    // A one-time placement of the window, in place of the ordinary presentation; it gets the window.
    using Placement = std::function<void(QObject* window)>;

    struct Services {
        platform::Preferences& defaults;
        ui::Dialogs& dialogs;
        // A timer by default.
        Delay delay = {};
    };

    // Builds the window's state; shows nothing. The window stays the controller's until it goes.
    AssistWindowController(std::unique_ptr<AssistWindowView> window, Services services,
                           QObject* parent = nullptr);
    ~AssistWindowController() override;

    // --- Handlers, installed by the owners ----------------------------------------------------------
    std::function<void(const QString& question)> askHandler;
    std::function<void(const QString& transcript)> exportHandler;
    std::function<void(TranslationLanguage)> languageHandler;
    std::function<void(const QString& answer)> replaceHandler;
    std::function<void()> sessionEndedHandler;
    std::function<void()> clearTranscriptHandler;
    std::function<void(bool on)> webToggleHandler;
    std::function<void(const QList<QUrl>& files)> addFilesHandler;
    std::function<void(const QString& name)> removeFileHandler;
    std::function<void(const QString& command)> commandHandler;
    QList<ExtensionDescription> availableExtensions;
    bool showsReasoning = false;
    std::function<void()> sidebarChanged;
    std::function<std::optional<QRect>()> sidebarFrameProvider;
    std::function<void()> becameKeyHandler;
    std::function<void()> newTabHandler;
    // True when the owner has dealt with the close itself (the window then stays).
    std::function<bool()> closeWindowHandler;
    std::function<bool()> closeTabHandler;
    // Shows why a send is refused; by default an alert on the window (see the constructor).
    std::function<void(const QString& reason, QObject* window)> blockedSendPresenter;
    std::function<void(AnswerDetail)> regenerateHandler;
    std::function<void()> historyHandler;
    std::function<bool()> historyAvailable;
    std::function<void()> detachAllHandler;
    // Asks before systems are detached so that files may be added; by default an alert.
    std::function<bool(const QStringList& names)> confirmDetachForFiles;
    bool standalone = false;
    bool openedFromDock = false;
    bool hasContent = false;

    // --- Window behaviour ---------------------------------------------------------------------------
    bool tabbed() const { return tabbed_; }
    void setTabbed(bool tabbed);
    bool usesSidebar() const { return usesSidebar_; }
    void setUsesSidebar(bool usesSidebar);
    const std::optional<QString>& sendBlockedReason() const { return sendBlockedReason_; }
    void setSendBlockedReason(const std::optional<QString>& reason);
    const std::optional<QString>& customTitle() const { return customTitle_; }
    void setCustomTitle(const std::optional<QString>& title);
    const QString& automaticTitle() const { return automaticTitle_; }
    // The title shown unless the user gave one.
    void setAutomaticTitle(const QString& title);

    // --- Show operations: the window's mode ---------------------------------------------------------
    void showChat(const QString& model, bool fromDock, bool keeping, Placement place = {});
    void showRedacting(std::function<void()> onCancel);
    void showSanitized(const QString& text, const QStringList& placeholders);
    void showRunning(AssistTask task, std::function<void()> onCancel);
    void showResult(const AssistResult& result, bool keeping);
    void showUnappliedRewrite(const QString& text, const QString& modeName);
    void showReplacementSucceeded();
    void showError(const QString& message);
    // Ends the window's session: cancels running work, empties the window, tells the owner once, and
    // closes the window (a tab or a standalone one) or hides it for reuse.
    void closeOrCancel();
    void configureWebToggle(bool on, bool enabled, const QString& tooltip);
    AnswerDetail selectedDetail() const;

    // --- Show operations: a chat question -----------------------------------------------------------
    void showAsking(const QString& question, const std::optional<QString>& source,
                    std::function<void()> onCancel);
    void showResuming(std::function<void()> onCancel);
    void showStep(const AssistProgress& progress);
    void showDatabaseQueries(const QList<AssistDatabaseQuery>& queries, const std::optional<QString>& source);
    void appendAnswer(const QString& text, const AssistContext& context, const std::optional<QString>& note,
                      const QString& reasoning, const QString& supporting);
    void showWebApproval(const QList<PendingWebApproval>& items,
                         std::function<void(const QList<WebApprovalDecision>&)> onDecided);
    void showClarificationOptions(const QList<AssistClarificationOption>& options);
    void showStopped();
    void conversationCleared(const QString& showing);
    void restoreTranscript(const QList<SavedTranscriptEntry>& entries);
    void setChips(const QList<AssistSource>& attached, const QStringList& knowledge, const QString& model,
                  const QStringList& files, const QStringList& addedFiles,
                  const QMap<QString, AssistSourceStatus>& statuses);

    // --- Transcript ---------------------------------------------------------------------------------
    // The one way a bubble joins the transcript: at the end, counted as content, revealed. A reopen note is
    // left out when the transcript is saved again.
    void appendBubble(MessageRole role, const QString& text, bool reopenNote = false);
    void clearTranscript();
    void showEmptyStateLogo();
    void updateContext(const AssistContext& context);

    // --- Window state, read by owners and tests ------------------------------------------------------
    bool isProcessing() const { return isProcessing_; }
    bool conversational() const { return conversational_; }
    bool translating() const { return translating_; }
    const QString& latestAnswer() const { return latestAnswer_; }
    const std::optional<QString>& firstQuestion() const { return firstQuestion_; }
    void setFirstQuestion(const std::optional<QString>& question) { firstQuestion_ = question; }
    const std::optional<AssistContext>& latestContext() const { return latestContext_; }
    const AssistChipState& chipState() const { return chipState_; }
    const QList<AssistSource>& attachedSources() const { return attachedSources_; }
    const AssistWindowControls& controls() const { return controls_; }
    const QList<AssistClarificationOption>& clarificationChoicesForTesting() const {
        return clarificationChoices_;
    }
    std::optional<AssistTranscriptItem> webApprovalViewForTesting() const { return webApprovalView_; }
    AssistWindowView& window() { return *window_; }

    // One view of the transcript, in order.
    struct TranscriptEntry {
        enum class Kind { bubble, activity, draft, evidence, webApproval, logo };

        AssistTranscriptItem item = 0;
        Kind kind = Kind::bubble;
        MessageRole role = MessageRole::note;  // bubbles
        QString text = {};                     // bubbles: the raw text; evidence: the supporting text; drafts
        bool reopenNote = false;               // bubbles
        AssistActivity activity = {};          // activities
        bool showingReasoning = false;         // activities
    };
    const QList<TranscriptEntry>& transcript() const { return transcript_; }
    std::optional<AssistTranscriptItem> currentActivity() const { return currentActivity_; }
    std::optional<AssistTranscriptItem> draftView() const { return draftView_; }
    std::optional<AssistTranscriptItem> emptyStateLogo() const { return emptyStateLogo_; }

    // --- Lifecycle ----------------------------------------------------------------------------------
    void refreshAccent();
    void setComposerEnabled(bool enabled);
    // Places the window and shows it: through the one-time placement when one is stored.
    void present();
    // Ends the busy state and cancels the running request, once; nothing while idle.
    void cancelIfNeeded();
    // Chips and ring from the chip state.
    void refreshChips();

    // --- What the window reports (AssistWindowEvents) ------------------------------------------------
    bool windowShouldClose(bool fromWindowButton) override;
    void windowWillClose() override;
    void windowDidBecomeKey() override;
    void windowTitleChanged() override;
    void newWindowForTab() override;
    void send() override;
    // While a request runs, asks the owner to cancel it; the owner's answer ends the busy state.
    void stopRunning() override;
    void closeButtonPressed() override;
    void submit(const QString& text) override;
    void composerAppearanceChanged() override;
    void sidebarNewTab() override;
    void sidebarEditingEnded() override;

    // --- Texts --------------------------------------------------------------------------------------
    static inline const QString footerText = QStringLiteral(
        "Quenmar does its best, working with the model you selected, but it can make mistakes. Check what "
        "matters before acting; the final call is yours.");
    static inline const QString tabbingIdentifier = QStringLiteral("com.quenmar.ask.conversation");

private:
    // Window behaviour
    void applyTabbing();
    AssistAccentPalette::Style resolvePalette() const;
    void presentBlockedSend(const QString& reason, QObject* window);
    bool confirmDetach(const QStringList& names);

    // Shared steps of the show operations
    void beginBusy(std::function<void()> onCancel);
    void endBusy();
    void busyControls();
    void idleControls();
    void setStatus(const QString& text, AssistTextTone tone = AssistTextTone::secondary);
    void hideContext();
    void hideTranslationControls();
    // Copy, Save Transcript… and Clear usable or not, and the Close button's title.
    void footerButtons(bool copy, bool save, bool clear, const QString& closeTitle);
    void beginMode();
    // Cancels running work, leaves chat mode, empties the window and ends the session.
    void leaveSession();
    void endSession();
    void push();

    // Transcript flow
    AssistTranscriptItem append(TranscriptEntry entry);
    TranscriptEntry* entry(AssistTranscriptItem item);
    void removeEntry(AssistTranscriptItem item);
    void removeDraft();
    void finishActivity(const QString& state);
    AssistTranscriptItem activityForQuestion(const std::optional<QString>& source);
    void refreshActivity(AssistTranscriptItem item);
    void showDraft(const QString& text);
    void appendSupporting(const QString& text);
    void showReasoning(const QString& reasoning);
    void clarificationChosen(const QList<AssistClarificationOption>& options, std::optional<int> index);

    // Composer and chips
    // The trimmed text, when the window takes input now.
    std::optional<QString> acceptedInput(const QString& text) const;
    void submitQuestion(const QString& question);
    void submitCommand(const QString& command);
    void selectLanguageButton(const QString& name);
    void positionAtRightEdge();

    std::unique_ptr<AssistWindowView> window_;
    platform::Preferences& defaults_;
    ui::Dialogs& dialogs_;
    Delay delay_;

    AssistWindowControls controls_;
    AssistChipState chipState_;
    QList<AssistSource> attachedSources_;
    std::optional<AssistContext> latestContext_;
    std::function<void()> cancelHandler_;
    bool isProcessing_ = false;
    bool conversational_ = false;
    bool translating_ = false;
    QString latestAnswer_;
    bool tabbed_ = false;
    bool usesSidebar_ = false;
    std::optional<QString> firstQuestion_;
    std::optional<QString> sendBlockedReason_;
    QString automaticTitle_ = QStringLiteral("Quenmar");
    std::optional<QString> customTitle_;
    Placement placement_;
    QList<AssistClarificationOption> clarificationChoices_;
    std::optional<AssistTranscriptItem> webApprovalView_;

    QList<TranscriptEntry> transcript_;
    AssistTranscriptItem nextItem_ = 1;
    std::optional<AssistTranscriptItem> currentActivity_;
    std::optional<AssistTranscriptItem> draftView_;
    std::optional<AssistTranscriptItem> emptyStateLogo_;

    // A session ends once: the owner hears of it from close-or-cancel or from the window closing, not both.
    bool sessionEnded_ = false;
    // Counts the mode operations, so that a deferred close knows whether the window has moved on.
    quint64 modeGeneration_ = 0;
};

}  // namespace quenmar
