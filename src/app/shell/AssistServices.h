#pragma once

// What the application shell uses of the Assist conversations and their windows, and the Assist actions it
// offers in its menus. The shell reaches Assist only through this interface; the conversations implement it.

#include "app/assist/core/AssistStartCheck.h"
#include "app/config/AppConfiguration.h"
#include "app/conversations/core/AssistTask.h"
#include "app/engine/RewriteRunner.h"
#include "app/engine/TranslationLanguage.h"
#include "app/extensions/core/ExtensionDescription.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quenmar {

class AppSelectionSession;

// The handlers the conversations are made with.
struct AssistConstruction {
    std::function<bool()> tabsEnabled;
    std::function<bool()> sidebarLayout;
    std::function<int()> parallelLimit;
};

class AssistServices {
public:
    virtual ~AssistServices() = default;

    // --- Set up at launch ------------------------------------------------------------------------------
    // The application's main runner; each conversation's own runner is a sibling of it, made on first use.
    virtual void setMainRunner(std::shared_ptr<RewriteRunner> runner) = 0;

    // --- State read by the menus, the reopen and the busy indicator ------------------------------------
    virtual bool tabsEnabled() const = 0;
    virtual bool sidebarInEffect() const = 0;
    virtual int openCount() const = 0;
    virtual bool anythingRunning() const = 0;
    // "conversationsKeep" of the keeper's defaults; false without a keeper.
    virtual bool keepsConversations() const = 0;
    // The parallel-questions limit in force, 1 through 4.
    virtual int parallelLimit() const = 0;

    // --- Requests outside the conversations (a rewrite, a document summary) ----------------------------
    virtual void outsideStarted() = 0;
    virtual void outsideEnded() = 0;
    // With no conversation only the count matters.
    virtual AssistStartCheck startCheck(int outside) const = 0;

    // --- Changes pushed in -----------------------------------------------------------------------------
    virtual void settingsChanged() = 0;
    virtual void updateConfiguration(const AppConfiguration& configuration) = 0;
    // Given to every conversation's window, open or not.
    virtual void setAvailableExtensions(const QList<ExtensionDescription>& extensions) = 0;

    // --- Windows ---------------------------------------------------------------------------------------
    // The reopen with tabs on and a conversation open: reveal the Assist window and present the active
    // conversation's window.
    virtual void revealActive() = 0;
    // A click on an answer notification: the conversation that posted the last one (else the active one)
    // is shown, in its tab or its own window, and its window brought forward.
    virtual void bringForwardLastNotified() = 0;

    // --- Work on a captured selection (the rewrite panel's actions) -----------------------------------
    // Conversations are named by their index in the list of every conversation, open or closed.
    // The conversation for a selection task: with tabs on a new standalone window's, with tabs off the
    // one for new work; none when none can be had.
    virtual std::optional<int> conversationForSelectionWork() = 0;
    // The conversation to act on; there is always one.
    virtual int active() const = 0;
    virtual void requestStarted(int conversation) = 0;
    virtual void requestEnded(int conversation) = 0;
    // Bookkeeping after the conversation's window was shown.
    virtual void opened(int conversation) = 0;
    // The conversation's own runner, made on first use; none before the main runner is set.
    virtual std::shared_ptr<RewriteRunner> runnerOf(int conversation) = 0;
    // The captured selection that the window's replace action writes into, under the guard.
    virtual void setTranslationSelection(int conversation,
                                         std::shared_ptr<AppSelectionSession> selection) = 0;
    // An explain, draft-reply or translate task on a captured selection, with its own refusals.
    virtual void startAssist(AssistTask task, std::shared_ptr<AppSelectionSession> selection,
                             std::optional<TranslationLanguage> language,
                             std::optional<int> conversation) = 0;

    // --- A conversation's window ----------------------------------------------------------------------
    // Busy with "Redacting the selection…" and a Cancel button that calls the handler.
    virtual void showRedacting(int conversation, std::function<void()> onCancel) = 0;
    // The redacted copy and the values replaced; the document and clipboard are unchanged.
    virtual void showSanitized(int conversation, const QString& text, const QStringList& placeholders) = 0;
    // A rewrite that could not be written back, offered for copying.
    virtual void showUnappliedRewrite(int conversation, const QString& text, const QString& modeName) = 0;
    // The failed state with the message in red.
    virtual void showError(int conversation, const QString& message) = 0;

    // --- The delegate's Assist actions ------------------------------------------------------------------
    virtual void tabsSettingMayHaveChanged() = 0;
    virtual void startAskSession(bool fromDock, bool forceNewTab) = 0;
    virtual void runAssistTask(AssistTask task) = 0;
    virtual void showTabLimit() = 0;
    virtual void openNewAssistTab() = 0;
    virtual void showConversationHistory() = 0;
    virtual void renameAssistTab() = 0;
    virtual void showNextAssistTab() = 0;
    virtual void showPreviousAssistTab() = 0;
};

}  // namespace quenmar
