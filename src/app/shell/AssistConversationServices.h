#pragma once

// The shell's Assist services over the real conversations: the collection (`AssistConversations`) and the
// Assist controller that wires every conversation's window to the engine. The shell names conversations
// by number; a number stays with its conversation for as long as the conversation lives (a standalone
// window's too). Main thread only.

#include "app/assist/AssistController.h"
#include "app/assist/AssistConversations.h"
#include "app/assist/AssistHost.h"
#include "app/assistwindow/AssistClosePrompt.h"
#include "app/shell/AssistServices.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace quenmar {

namespace platform {
class Preferences;
class Workspace;
}  // namespace platform

class AssistConversationServices final : public AssistServices {
public:
    struct Setup {
        AssistHost* host = nullptr;
        platform::Preferences* defaults = nullptr;
        platform::Workspace* workspace = nullptr;
        // Every conversation's window.
        std::function<std::shared_ptr<AssistWindowPort>()> makeWindow;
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
        // Asks for a tab's name, and for a group's (title, current name).
        AssistNamePrompt namePrompt;
        std::function<std::optional<QString>(const QString& title, const QString& current)> groupNamePrompt;
        // Asks whether tabs with content may close.
        std::function<void(const AssistCloseRequest&, QObject* window, std::function<void(bool)> done)>
            closePrompt;
        // Asks where a transcript is saved.
        decltype(AssistController::Dependencies::exportPanel) exportPanel;
    };

    AssistConversationServices(AssistConstruction construction, Setup setup);
    ~AssistConversationServices() override;

    // Null until the main runner is set.
    AssistController* controller() const { return controller_.get(); }
    AssistConversations& conversations() const { return *conversations_; }
    // The conversation a number names; null once it is gone.
    std::shared_ptr<AssistConversation> conversation(int number) const;
    // The number of a conversation, given on first use.
    int numberOf(const std::shared_ptr<AssistConversation>& conversation) const;
    void setKeeper(std::shared_ptr<AssistKeeper> keeper);

    void setMainRunner(std::shared_ptr<RewriteRunner> runner) override;

    bool tabsEnabled() const override;
    bool sidebarInEffect() const override;
    int openCount() const override;
    bool anythingRunning() const override;
    bool keepsConversations() const override;
    int parallelLimit() const override;

    void outsideStarted() override;
    void outsideEnded() override;
    AssistStartCheck startCheck(int outside) const override;

    void settingsChanged() override;
    void updateConfiguration(const AppConfiguration& configuration) override;
    void setAvailableExtensions(const QList<ExtensionDescription>& extensions) override;

    void revealActive() override;
    void bringForwardLastNotified() override;

    std::optional<int> conversationForSelectionWork() override;
    int active() const override;
    void requestStarted(int conversation) override;
    void requestEnded(int conversation) override;
    void opened(int conversation) override;
    std::shared_ptr<RewriteRunner> runnerOf(int conversation) override;
    void setTranslationSelection(int conversation, std::shared_ptr<AppSelectionSession> selection) override;
    void startAssist(AssistTask task, std::shared_ptr<AppSelectionSession> selection,
                     std::optional<TranslationLanguage> language, std::optional<int> conversation) override;

    void showRedacting(int conversation, std::function<void()> onCancel) override;
    void showSanitized(int conversation, const QString& text, const QStringList& placeholders) override;
    void showUnappliedRewrite(int conversation, const QString& text, const QString& modeName) override;
    void showError(int conversation, const QString& message) override;

    void tabsSettingMayHaveChanged() override;
    void startAskSession(bool fromDock, bool forceNewTab) override;
    void runAssistTask(AssistTask task) override;
    void showTabLimit() override;
    void openNewAssistTab() override;
    void showConversationHistory() override;
    void renameAssistTab() override;
    void showNextAssistTab() override;
    void showPreviousAssistTab() override;

private:
    // The active conversation; one is made when there is none yet.
    std::shared_ptr<AssistConversation> activeConversation() const;
    // Shows the conversation in its tab or its own window and brings the window forward.
    void bringForward(const std::shared_ptr<AssistConversation>& conversation);
    std::shared_ptr<AssistWindowPort> makeWindow();

    Setup setup_;
    std::unique_ptr<AssistConversations> conversations_;
    std::unique_ptr<AssistController> controller_;
    mutable std::vector<std::weak_ptr<AssistConversation>> numbered_;
    QList<ExtensionDescription> extensions_;
};

}  // namespace quenmar
