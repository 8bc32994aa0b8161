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
#include "app/assistwindow/AssistKeeping.h"
#include "app/assistwindow/AssistScreens.h"
#include "app/assistwindow/AssistWindowControls.h"
#include "app/assistwindow/AssistWindowView.h"
#include "app/assistwindow/core/ActivityLines.h"
#include "app/assistwindow/core/AssistChips.h"
#include "app/conversations/SavedConversation.h"
#include "app/conversations/core/AssistProgress.h"
#include "app/conversations/core/AssistSource.h"
#include "app/conversations/core/AssistTask.h"
#include "app/engine/AssistClarificationOption.h"
#include "app/engine/AssistContext.h"
#include "app/engine/AssistDatabaseQuery.h"
#include "app/engine/AssistResult.h"
#include "app/engine/AssistSourceStatus.h"
#include "app/engine/PendingWebApproval.h"
#include "app/engine/TranslationLanguage.h"
#include "app/engine/WebApprovalDecision.h"
#include "app/extensions/core/ExtensionDescription.h"
#include "app/ui/Tone.h"
#include "app/ui/WorkPresence.h"
#include "platform/Preferences.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

namespace platform {
class Pasteboard;
}

namespace ui {
class Dialogs;
struct OpenPanel;
}  // namespace ui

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
        // Where Copy puts the transcript; without one, Copy copies nothing.
        platform::Pasteboard* pasteboard = nullptr;
        // The desktop's screens by default.
        const AssistScreens* screens = nullptr;
    };

    // An attach action as a menu entry's represented object.
    struct AttachActionBox {
        AssistAttachAction action;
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
    // True when closing the window would delete its conversation (the owner asks first): Escape, which
    // closes only what loses nothing, leaves such a window open.
    std::function<bool()> closeDeletesConversation;
    // Shows why a send is refused; by default an alert on the window (see the constructor).
    std::function<void(const QString& reason, QObject* window)> blockedSendPresenter;
    // Shows why a question cannot be sent now (through blockedSendPresenter).
    void presentBlockedSend(const QString& reason);
    std::function<void(AnswerDetail)> regenerateHandler;
    std::function<void()> historyHandler;
    std::function<bool()> historyAvailable;
    std::function<void()> detachAllHandler;
    // Asks before systems are detached so that files may be added; by default an alert.
    std::function<bool(const QStringList& names)> confirmDetachForFiles;
    // Asks for the files to add: the chosen ones, or none when the user cancelled; by default an open panel.
    std::function<std::optional<QList<QUrl>>(const ui::OpenPanel& panel)> chooseFiles;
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
    void showResult(const AssistResult& result, AssistKeeping keeping);
    void showResult(const AssistResult& result, bool keeping) {
        showResult(result, keeping ? AssistKeeping::kept : AssistKeeping::notKept);
    }
    // A rewrite the document did not take, for copying; `status` says why (by default, that the selection
    // changed). `place`, when given, shows the window in place of the ordinary presentation (as one that
    // leaves the keyboard where it is).
    void showUnappliedRewrite(const QString& text, const QString& modeName);
    void showUnappliedRewrite(const QString& text, const QString& modeName, const QString& status,
                              Placement place = {});
    void showReplacementSucceeded();
    // A failure, said once: in the status line, or as a bubble when it ends a question of a conversation
    // (whose record it joins) or the status line cannot hold it whole, the status line then saying where
    // the reason is. Replace is withdrawn.
    void showError(const QString& message);
    // A Replace its check did not see in place. Refused (nothing written): told as a failure, and Replace
    // stays while the message invites another try (`retry`: the selection can be made again). Written but
    // unverified: told as a notice in the status line, the result kept to copy, and Replace withdrawn,
    // since a second write could put the text in twice. `bringForward` false: told where the window
    // stands, the keyboard left with the program the person went to.
    void showReplaceRefused(const QString& message, bool retry, bool bringForward = true);
    // Returns the notice's token, by which showLateReplaceOutcome finds it still shown.
    quint64 showReplaceUnverified(const QString& status);
    // What became of a paste the notice told as not yet taken, in place of that notice while the window
    // still shows it, without bringing the window forward (the person may be at work elsewhere): as a
    // notice, or (`retry`: nothing was written after all) as a refused Replace with Replace back. False when
    // the window has moved on (another mode shown, closed).
    bool showLateReplaceOutcome(quint64 notice, const QString& status, bool retry);
    // A selection task refused before it started (the selection could not be read): the window is the
    // task's, with nothing in it but the refusal.
    void showRefusal(AssistTask task, const QString& message);
    // A chat opened in place of an explanation whose selection could not be read, saying why.
    void showUnreadSelection(const QString& reason);
    // A request refused while its cause holds (a new tab with every tab taken): the reason stands as one
    // note at the end of the transcript, never saved with the conversation, and in the status line, which
    // a reader hears (again, when the same refusal comes again); the window comes forward.
    void showRefusalNote(const QString& reason);
    // The refusal no longer holds: its note goes, and the status line says again what it said before,
    // unless it moved on meanwhile.
    void withdrawRefusalNote();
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
    // The notes that tell whether the conversation is kept say it as `keeping` has it now (the window's
    // tabs or its keeping were switched since they were written).
    void setKeeping(AssistKeeping keeping);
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
    // The question box holds text not sent yet, which closing the window (or quitting) would lose.
    bool holdsTypedQuestion() const;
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
    const AssistWindowView& window() const { return *window_; }
    // Whether the user is looking at the window now.
    WorkPresence presence() const;

    // One view of the transcript, in order.
    struct TranscriptEntry {
        enum class Kind { bubble, activity, draft, evidence, webApproval, logo };

        AssistTranscriptItem item = 0;
        Kind kind = Kind::bubble;
        MessageRole role = MessageRole::note;  // bubbles
        QString text = {};                     // bubbles: the raw text; evidence: the supporting text; drafts
        bool reopenNote = false;               // bubbles
        bool refusalNote = false;              // bubbles: shown while the refusal holds, never saved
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
    // The question box takes the keyboard when the window next becomes key, while a conversation can be
    // continued in it.
    void focusQuestion();
    // Ends the busy state and cancels the running request, once; nothing while idle.
    void cancelIfNeeded();
    // Chips and ring from the chip state.
    void refreshChips();

    // --- Composer, suggestions and controls ---------------------------------------------------------
    // Marks the language button named "English" or "Spanish" as chosen, the other one not.
    void selectLanguageButton(const QString& name);

    // --- Menus --------------------------------------------------------------------------------------
    AssistMenu makePlusMenu();
    AssistMenu makeSystemMenu();
    AssistMenu makeFilesMenu();
    // Sends the action's command as if typed, or puts its text into the composer.
    void perform(const AssistAttachAction& action);
    // "Add files…": detaches what must go (after asking), asks for the files and hands them on.
    void addFilesChosen();
    // True when files may be added now: nothing attached, or the user agreed and everything was detached.
    bool filesMayBeAdded();

    // --- Placement ----------------------------------------------------------------------------------
    // The screens changed: the window is kept inside its screen.
    void screenParametersChanged();

    // --- Transcript output --------------------------------------------------------------------------
    // The transcript as saved conversations keep it: bubbles other than reopen notes (answers as their
    // Markdown source), activities and evidence, in order; drafts, the logo and the approval panel are left
    // out.
    QList<SavedTranscriptEntry> transcriptRecord() const;
    // The transcript as the bubbles show it, with the footer; empty for an empty transcript.
    QString transcriptText() const;
    // The Markdown export as of `when`, dated in `timeZone`; empty for an empty transcript.
    QString markdownTranscript(const QDateTime& when, const QTimeZone& timeZone) const;

    // --- What the window reports (AssistWindowEvents) ------------------------------------------------
    bool windowShouldClose(bool fromWindowButton) override;
    bool escapeClosesWindow() override;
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
    void composerTextChanged(const QString& text) override;
    bool handleSuggestionKey(AssistComposerCommand command, bool shift) override;
    void take(const AssistSuggestion& suggestion) override;
    AssistMenu plusMenu() override { return makePlusMenu(); }
    void filesDropped(const QList<QUrl>& files) override;
    void systemChipClicked() override;
    void filesChipClicked() override;
    void pickLanguage(int tag) override;
    void detailChanged() override;
    void webToggled() override;
    void replaceSelection() override;
    void clearConversation() override;
    void copyTranscript() override;
    void saveTranscript() override;
    void windowDidChangeScreen() override;
    void windowFramed() override;

    // --- Texts --------------------------------------------------------------------------------------
    static inline const QString footerText = QStringLiteral(
        "Quenmar does its best, working with the model you selected, but it can make mistakes. Check what "
        "matters before acting; the final call is yours.");
    static inline const QString tabbingIdentifier = QStringLiteral("com.quenmar.ask.conversation");

private:
    // Window behaviour
    void applyTabbing();
    AssistAccentPalette::Style resolvePalette() const;
    void alertBlockedSend(const QString& reason, QObject* window);
    bool confirmDetach(const QStringList& names);

    // Shared steps of the show operations
    void beginBusy(std::function<void()> onCancel);
    void endBusy();
    void busyControls();
    void idleControls();
    void setStatus(const QString& text, ui::Tone tone = ui::Tone::secondary);
    // A status that stands for a while over the line's own (why Escape kept the window, a refusal): true
    // when the line said it already, so that a reader is told again. `uncoverStatus` puts back what it
    // covered, while the line still says `text` (true: the line changed).
    bool coverStatus(const QString& text, ui::Tone tone);
    bool uncoverStatus(const QString& text);
    // Why Escape leaves the window open; none when it closes it.
    std::optional<QString> whyEscapeStays() const;
    void hideContext();
    void hideTranslationControls();
    // Copy, Save Transcript… and Clear usable or not, and the Close button's title.
    void footerButtons(bool copy, bool save, bool clear, const QString& closeTitle);
    void beginMode();
    // The failed state; Replace is withdrawn unless `keepReplace`.
    void showFailure(const QString& message, bool keepReplace, bool bringForward = true);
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
    void refreshSuggestions(const QString& text);
    void putIntoComposer(const QString& text);
    void styleLanguageButtons();

    // Menus
    AssistMenuEntry menuItem(const AssistAttachAction& action);
    AssistMenu connectionsSubmenu(const AssistOffEntry& off, const QList<AssistAttachAction>& actions);
    void attachMenuChosen(const QVariant& represented);
    void removeFileChosen(const QVariant& represented);
    std::optional<QList<QUrl>> runFileChooser(const ui::OpenPanel& panel);

    // Placement
    void positionAtRightEdge();
    // The least size of the window's contents on a screen of this usable size, room left for its frame
    // (none: no screen).
    QSize minimumSizeOn(const std::optional<QSize>& visible) const;
    void observeScreens();
    void keepInsideScreen();

    std::unique_ptr<AssistWindowView> window_;
    platform::Preferences& defaults_;
    ui::Dialogs& dialogs_;
    Delay delay_;
    platform::Pasteboard* pasteboard_;
    const AssistScreens& screens_;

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
    std::optional<AssistTranscriptItem> refusalNote_;
    // The status line as it was before a status covered it, and the covering text.
    struct CoveredStatus {
        QString text;
        ui::Tone tone = ui::Tone::secondary;
        QString cover;
    };
    std::optional<CoveredStatus> covered_;

    // A session ends once: the owner hears of it from close-or-cancel or from the window closing, not both.
    bool sessionEnded_ = false;
    // Counts the mode operations, so that a deferred close knows whether the window has moved on.
    quint64 modeGeneration_ = 0;
};

}  // namespace quenmar

Q_DECLARE_METATYPE(quenmar::AssistWindowController::AttachActionBox)
