#pragma once

// What the application shell uses of the Assist conversations and their windows, and the Assist actions it
// offers in its menus, over the real conversations: the collection (`AssistConversations`) and the Assist
// controller that wires every conversation's window to the engine. The shell names conversations
// by number; a number stays with its conversation for as long as the conversation lives (a standalone
// window's too). Main thread only.

#include "app/assist/AssistController.h"
#include "app/assist/AssistConversations.h"
#include "app/assist/AssistHost.h"
#include "app/assist/core/AssistStartCheck.h"
#include "app/assistwindow/AssistClosePrompt.h"
#include "app/config/AppConfiguration.h"
#include "app/conversations/core/AssistTask.h"
#include "app/engine/RewriteRunner.h"
#include "app/engine/TranslationLanguage.h"
#include "app/extensions/core/ExtensionDescription.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace quenmar {

class AppSelectionSession;
class QuenmarAccessibilityService;

// The handlers the conversations are made with.
struct AssistConstruction {
    std::function<bool()> tabsEnabled;
    std::function<bool()> sidebarLayout;
    std::function<int()> parallelLimit;
};

namespace platform {
class Preferences;
class Workspace;
}  // namespace platform

class AssistConversationServices final {
public:
    struct Setup {
        AssistHost* host = nullptr;
        platform::Preferences* defaults = nullptr;
        platform::Workspace* workspace = nullptr;
        // Every conversation's window.
        std::function<std::shared_ptr<AssistWindowController>()> makeWindow;
        // This process, never the application a selection came from.
        std::int64_t ownProcessId = 0;
        // Replace's polling steps; a main-thread timer when not given.
        std::function<void(int milliseconds, std::function<void()> step)> schedule;
        // Arranges the windows in tab groups; none leaves every window standing alone.
        AssistTabHost* tabHost = nullptr;
        // The History window of saved conversations.
        std::function<void()> showHistory;
        // The remembered tabs and the History window; none without a keeper.
        std::function<AssistTabHistory*()> history;
        // Asks for a tab's name, and for a group's, over the window that asked.
        AssistNamePrompt namePrompt;
        // Asks whether tabs with content may close.
        std::function<void(const AssistCloseRequest&, QObject* window, std::function<void(bool)> done)>
            closePrompt;
        // Asks where a transcript is saved.
        decltype(AssistController::Dependencies::exportPanel) exportPanel;
    };

    AssistConversationServices(AssistConstruction construction, Setup setup);
    ~AssistConversationServices();

    // Null until the main runner is set.
    AssistController* controller() const { return controller_.get(); }
    AssistConversations& conversations() const { return *conversations_; }
    // The conversation a number names; null once it is gone.
    std::shared_ptr<AssistConversation> conversation(int number) const;
    // The number of a conversation, given on first use.
    int numberOf(const std::shared_ptr<AssistConversation>& conversation) const;
    void setKeeper(std::shared_ptr<AssistKeeper> keeper);

    // --- Set up at launch ------------------------------------------------------------------------------
    // The application's main runner; each conversation's own runner is a sibling of it, made on first use.
    // Selection tasks capture through `accessibility` (none: nothing is ever selected).
    void setMainRunner(std::shared_ptr<RewriteRunner> runner,
                       std::shared_ptr<QuenmarAccessibilityService> accessibility);
    // The first conversation, which the rules of the collection expect once the main runner is set. Its
    // window is the costliest part of launch, so the shell makes it once the tray icon is up; every action
    // below makes it first if it is still missing.
    void makeFirstConversation();

    // --- State read by the menus, the reopen and the busy indicator ------------------------------------
    bool tabsEnabled() const;
    bool sidebarInEffect() const;
    int openCount() const;
    bool anythingRunning() const;
    // What quitting now would lose of the conversations, as a line of the question Quit asks first: the
    // questions typed into open conversations and not sent, and a name typed into a name prompt (Rename
    // Tab, a group's) and not taken yet.
    std::optional<QString> unsentQuestions() const;
    // How many questions typed and not sent switching tabs off now would lose with the tabs it closes.
    int questionsLostWithoutTabs() const;
    // "conversationsKeep" of the keeper's defaults; false without a keeper.
    bool keepsConversations() const;
    // The parallel-questions limit in force, 1 through 4.
    int parallelLimit() const;

    // --- Requests outside the conversations (a rewrite, a document summary) ----------------------------
    void outsideStarted();
    void outsideEnded();
    // With no conversation only the count matters.
    AssistStartCheck startCheck(int outside) const;

    // --- Changes pushed in -----------------------------------------------------------------------------
    void settingsChanged();
    void updateConfiguration(const AppConfiguration& configuration);
    // Given to every conversation's window, open or not.
    void setAvailableExtensions(const QList<ExtensionDescription>& extensions);

    // --- Windows ---------------------------------------------------------------------------------------
    // The reopen with tabs on and a conversation open: reveal the Assist window and present the active
    // conversation's window.
    void revealActive();
    // A click on an answer notification: the conversation that posted the last one (else the active one)
    // is shown, in its tab or its own window, and its window brought forward.
    void bringForwardLastNotified();

    // --- Work on a captured selection (the rewrite panel's actions) -----------------------------------
    // Conversations are named by their index in the list of every conversation, open or closed.
    // The conversation for a selection task: with tabs on a new standalone window's, with tabs off the
    // one for new work; none when none can be had.
    std::optional<int> conversationForSelectionWork();
    // The conversation to act on; there is always one.
    int active() const;
    void requestStarted(int conversation);
    void requestEnded(int conversation);
    // Bookkeeping after the conversation's window was shown.
    void opened(int conversation);
    // The conversation's own runner, made on first use; none before the main runner is set.
    std::shared_ptr<RewriteRunner> runnerOf(int conversation);
    // The captured selection that the window's replace action writes into, under the guard.
    void setTranslationSelection(int conversation, std::shared_ptr<AppSelectionSession> selection);
    // An explain, draft-reply or translate task on a captured selection, with its own refusals.
    void startAssist(AssistTask task, std::shared_ptr<AppSelectionSession> selection,
                     std::optional<TranslationLanguage> language, std::optional<int> conversation);

    // --- A conversation's window ----------------------------------------------------------------------
    // Busy with "Redacting the selection…" and a Cancel button that calls the handler.
    void showRedacting(int conversation, std::function<void()> onCancel);
    // The redacted copy and the values replaced; the document and clipboard are unchanged.
    void showSanitized(int conversation, const QString& text, const QStringList& placeholders);
    // A rewrite that could not be written back, offered for copying. `inBackground`: shown and raised
    // without taking the keyboard (the person is at work in another program), where the windows have a host
    // that can do so.
    void showUnappliedRewrite(int conversation, const QString& text, const QString& modeName,
                              const QString& status, bool inBackground = false);
    // The failed state with the message in red.
    void showError(int conversation, const QString& message);

    // --- The delegate's Assist actions ------------------------------------------------------------------
    void tabsSettingMayHaveChanged();
    void startAskSession(bool fromDock, bool forceNewTab);
    void runAssistTask(AssistTask task);
    void showTabLimit();
    void openNewAssistTab();
    void showConversationHistory();
    void renameAssistTab();
    void showNextAssistTab();
    void showPreviousAssistTab();

private:
    // The controller, with the first conversation made; null until the main runner is set.
    AssistController* ready();
    // The active conversation; one is made when there is none yet.
    std::shared_ptr<AssistConversation> activeConversation() const;
    // Shows the conversation in its tab or its own window and brings the window forward.
    void bringForward(const std::shared_ptr<AssistConversation>& conversation);
    std::shared_ptr<AssistWindowController> makeWindow();
    // The application's name prompt, telling `namesTyped_` what is typed in it while it is open.
    AssistNamePrompt namePromptTellingWhatIsTyped();

    // A name prompt open now: its question and the text it holds.
    struct NameBeingTyped {
        QString title;
        QString current;
        QString text;
    };

    Setup setup_;
    // Each held by its prompt's answer, which goes once the answer came (or the prompt asked nothing:
    // another prompt of that window was already open). Shared with the answers, which may come after
    // these services went.
    using NamesBeingTyped = std::vector<std::weak_ptr<NameBeingTyped>>;
    std::shared_ptr<NamesBeingTyped> namesTyped_ = std::make_shared<NamesBeingTyped>();
    std::unique_ptr<AssistConversations> conversations_;
    std::unique_ptr<AssistController> controller_;
    mutable std::vector<std::weak_ptr<AssistConversation>> numbered_;
    QList<ExtensionDescription> extensions_;
};

}  // namespace quenmar
