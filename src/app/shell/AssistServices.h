#pragma once

// What the application shell uses of the Assist conversations and their windows, and the Assist actions it
// offers in its menus. The shell reaches Assist only through this interface; the conversations implement it.

#include "app/assist/core/AssistStartCheck.h"
#include "app/config/AppConfiguration.h"
#include "app/conversations/core/AssistTask.h"
#include "app/engine/RewriteRunner.h"
#include "app/extensions/core/ExtensionDescription.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quenmar {

// The handlers the conversations are made with.
struct AssistConstruction {
    std::function<bool()> tabsEnabled;
    std::function<bool()> sidebarLayout;
    std::function<int()> parallelLimit;
    // Wires each new conversation; called with the conversation's index in `all`.
    std::function<void(int conversation)> configure;
};

class AssistServices {
public:
    virtual ~AssistServices() = default;

    // --- Set up at launch ------------------------------------------------------------------------------
    // Each conversation's own runner is made by it on first use.
    virtual void setRunnerFactory(std::function<std::shared_ptr<RewriteRunner>()> factory) = 0;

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
