#pragma once

// Every Assist conversation of the running application: which one takes a new question, a selection task
// or a restored conversation, which are open, which is selected and in which order they stand; what
// happens when a tab or window closes; and the ledger of running requests with the one admission rule
// (the parallel-question limit and one reader per system). One instance, main thread only.

#include "app/assist/AssistConversation.h"
#include "app/assist/AssistKeeper.h"
#include "app/assist/AssistKeptConversation.h"
#include "app/assist/ConversationRunner.h"
#include "app/assist/core/AssistStartCheck.h"
#include "app/assistwindow/AssistClosePrompt.h"
#include "app/assistwindow/AssistTabHost.h"
#include "app/assistwindow/AssistWindowController.h"
#include "app/config/AppConfiguration.h"
#include "app/ui/WorkEvent.h"
#include "app/ui/WorkPresence.h"
#include "common/RawValues.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quenmar {

namespace platform {
class Preferences;
}

enum class AssistTabsLayout { top, side };

constexpr RawValueTable<AssistTabsLayout, 2> rawValueTable(AssistTabsLayout) {
    return {{{AssistTabsLayout::top, "top"}, {AssistTabsLayout::side, "side"}}};
}

class AssistConversations final : public QObject {
    Q_OBJECT

public:
    // A conversation held without keeping it alive; entries whose conversation is gone are dropped lazily.
    struct WeakConversation {
        std::weak_ptr<AssistConversation> conversation;
    };

    // One running conversation request and the systems its conversation read when it started.
    struct RunningRequest {
        std::weak_ptr<AssistConversation> conversation;
        QList<AssistSource> systems;
    };

    struct Construction {
        std::function<bool()> tabsEnabled;
        std::function<bool()> sidebarLayout;
        std::function<std::shared_ptr<AssistWindowController>()> makeController;
        // The configured parallel-question number (1 whenever tabs are off).
        std::function<int()> parallelLimit;
        // Installs the application's handlers on a new conversation's window.
        std::function<void(const std::shared_ptr<AssistConversation>&)> configure;
    };

    // `defaults`' change notification re-checks the parallel limit (queued to the main thread).
    AssistConversations(Construction construction, platform::Preferences* defaults,
                        QObject* parent = nullptr);
    ~AssistConversations() override;

    // --- Fields ---------------------------------------------------------------------------------------
    std::vector<std::shared_ptr<AssistConversation>> all;
    std::function<bool()> tabsEnabled;
    std::function<bool()> sidebarLayout;
    bool sidebarInEffect = false;
    std::vector<std::weak_ptr<AssistConversation>> sidebarOrder;
    std::function<std::shared_ptr<AssistWindowController>()> makeController;
    std::function<void(const std::shared_ptr<AssistConversation>&)> configure;
    std::weak_ptr<AssistConversation> selected;
    std::vector<RunningRequest> running;
    int outsideRunning = 0;
    std::function<int()> parallelLimit;
    int lastLimit = 1;
    std::function<ConversationRunner()> runnerFactory;
    std::shared_ptr<AssistKeeper> keeper;
    std::vector<std::shared_ptr<AssistConversation>> standaloneWindows;
    std::weak_ptr<AssistConversation> lastNotified;
    bool windowHidden = false;
    bool closingAll = false;
    // Set while the remembered tabs come back behind the window the person asked for: they never fill it,
    // even while it is empty; once every Ask window is closed, nothing is restored (the person dismissed
    // Ask), and `restoreWithheld` says so.
    bool restoringBesideOpen = false;
    bool restoreWithheld = false;
    // Asks before a conversation with content is closed; the completion says whether to close. Without
    // one nothing with content is closed.
    std::function<void(const AssistCloseRequest&, AssistWindowController* window,
                       std::function<void(bool)> completion)>
        closeConfirmer;
    std::vector<std::weak_ptr<AssistConversation>> hiddenOrder;
    std::weak_ptr<AssistConversation> hiddenSelected;
    std::vector<WeakConversation> leftOver;
    QStringList groupOrder;
    QSet<QString> collapsedGroups;
    std::optional<QString> pendingGroup;
    // Asks for a group's name over the window whose sidebar asked (New Group, Rename Group).
    AssistNamePrompt groupNamePrompt;
    // Arranges the conversations' windows (tab groups, hiding, placing); none arranges nothing.
    AssistTabHost* tabHost = nullptr;
    // Announces finished work; the application's notifier unless a test installs another.
    std::function<void(const WorkEvent&, const WorkPresence&)> workNotifier;

    // --- The collection -------------------------------------------------------------------------------
    std::shared_ptr<AssistConversation> makeConversation();
    std::vector<std::shared_ptr<AssistConversation>> open() const;
    std::shared_ptr<AssistConversation> active() const;
    std::vector<std::shared_ptr<AssistConversation>> openInTabOrder() const;
    // None when 8 tabs are open (tabs on).
    std::shared_ptr<AssistConversation> conversationForNewWork();
    // With tabs on a new standalone window, never counted as a tab.
    std::shared_ptr<AssistConversation> conversationForSelectionWork();
    // None while restoring beside open windows and none is open (see `restoringBesideOpen`).
    std::shared_ptr<AssistConversation> conversationForRestore();
    std::shared_ptr<AssistConversation> newTab(std::shared_ptr<AssistConversation> anchor = nullptr);
    void opened(const std::shared_ptr<AssistConversation>& conversation);
    void join(const std::shared_ptr<AssistConversation>& conversation);
    void closed(const std::shared_ptr<AssistConversation>& conversation);
    bool isLeftOver(const AssistConversation& conversation) const;
    void settleLeftOver(AssistConversation& conversation);
    bool tabCloseRequested(const std::shared_ptr<AssistConversation>& conversation);
    // Whether closing the conversation's tab would delete a conversation worth keeping (the close asks).
    bool closeDeletes(const AssistConversation& conversation) const;
    // Whether closing the conversation's tab would lose a question typed in it and not sent (the close
    // asks): a closed tab's conversation goes, all but the last one, which waits with its question box for
    // the next Ask window.
    bool closeLosesTypedQuestion(const AssistConversation& conversation) const;
    // Whether a close prompt waits for its answer.
    bool closePromptOpen() const { return promptsOpen_ > 0; }
    // Runs `step` now when no close prompt is open, else on the turn after the last one was answered;
    // meanwhile the conversation asked about comes to the front, its prompt with the keyboard. New work
    // waits so, rather than open a tab under a prompt that asks about another.
    void afterClosePrompt(std::function<void()> step);
    // The collection's own strong reference to a conversation it holds (in `all` or standalone).
    std::shared_ptr<AssistConversation> find(const AssistConversation& conversation) const;
    // The collection as the conversation keeper and the History window see it; always the same object.
    OpenAssistConversations& openConversations() { return openConversations_; }

    // --- Running requests and the parallel-question limit ----------------------------------------------
    void requestStarted(AssistConversation& conversation);
    void requestEnded(AssistConversation* conversation);
    void outsideStarted();
    void outsideEnded();
    bool anythingRunning() const;
    bool isRunning(const AssistConversation& conversation) const;
    AssistStartCheck startCheck(const AssistConversation* conversation, int outside) const;
    void refreshBusy(bool onlyChanges);
    void limitMayHaveChanged();
    void updateConfiguration(const AppConfiguration& configuration);
    // The limit in force: the configured number clamped to 1...4.
    int limit() const;

    // --- Arrangement of windows --------------------------------------------------------------------------
    // A window of the application in front that is not an Ask window, and whether it was key.
    struct FrontWindow {
        QObject* window = nullptr;
        bool wasKey = false;
    };
    // Shows one restored window; it gets the window's page (none does nothing).
    using Placement = std::function<void(QObject* page)>;

    bool revealAskWindow(const std::shared_ptr<AssistConversation>& selecting);
    void applyLayout();
    // The arrangement follows the Tabs switch and the layout; the windows' notes say whether each
    // conversation is kept as the switches have it now.
    void settingsChanged();
    void tabsSwitchedOff(const std::vector<std::shared_ptr<AssistConversation>>& order,
                         const std::shared_ptr<AssistConversation>& front, const QRect& frame, bool hidden);
    // How many questions typed and not sent switching tabs off now would lose: those of every tab it
    // closes (all but the front one; all while the Ask windows are hidden), also one still asking, which
    // closes once its answer came.
    int questionsLostWithoutTabs() const;
    void formTabGroup(const std::vector<std::shared_ptr<AssistConversation>>& order,
                      const std::shared_ptr<AssistConversation>& selecting, const QRect& frame);
    void placeBeneath(const FrontWindow& front, const std::vector<std::shared_ptr<AssistConversation>>& list);
    // The page of the first visible window among the selected and the open conversations.
    QObject* frontWindow(const AssistConversation* excluding) const;
    std::optional<FrontWindow> windowInFrontOutsideAsk() const;
    std::shared_ptr<AssistConversation> neighbour(const AssistConversation& conversation) const;
    void show(const std::shared_ptr<AssistConversation>& conversation);
    void showOffset(int offset);
    void hideAskWindow();
    Placement restorePlacement(bool inFront);
    void openedInBackground(const std::shared_ptr<AssistConversation>& conversation);
    void finishedRestoring(const std::shared_ptr<AssistConversation>& selecting, bool inFront);

    // --- The sidebar list and tab groups -------------------------------------------------------------------
    std::vector<std::shared_ptr<AssistConversation>> sidebarList() const;
    void refreshSidebars();
    void toggleCollapsed(const QString& group);
    void moveToGroup(const std::shared_ptr<AssistConversation>& conversation, const QString& typed);
    void groupChanged(const std::shared_ptr<AssistConversation>& conversation);
    void renameGroup(const QString& group);
    void ungroup(const QString& group);
    void newTabInGroup(const QString& group);
    void closeGroup(const QString& group);

    // --- The tab limit -----------------------------------------------------------------------------------
    // Says in the active conversation that every tab is taken: one note at most, moved there from any
    // other, and gone once a tab closes or tabs are switched off.
    void showTabLimitNote();

private:
    // Withdraws the tab-limit note once it no longer holds.
    void settleTabLimitNote();
    // The name typed for `group` in its Rename Group prompt.
    void groupRenamed(const QString& group, const QString& typed);
    // Drops what the derived lists and the ledger no longer need.
    void recomputeReasons();
    // The outside count that blocks the windows in advance (none with a limit of 1).
    int outsideForReasons() const;
    std::vector<std::shared_ptr<AssistConversation>> everyWindowOwner() const;
    void installCollectionHandlers(const std::shared_ptr<AssistConversation>& conversation);
    // Asks through `closeConfirmer` about `asking`'s window, keeping count of the prompts open.
    void askBeforeClosing(const AssistCloseRequest& request,
                          const std::shared_ptr<AssistConversation>& asking,
                          std::function<void(bool)> completion);
    void closePromptEnded();
    bool sideLayout() const { return sidebarInEffect && tabsEnabled(); }
    void arrangeForSettings();
    // The conversation's page when a tab host arranges the windows; none otherwise.
    QObject* pageOf(const AssistConversation& conversation) const;
    QStringList liveGroups() const;
    QList<AssistSidebarEntry> sidebarEntries();
    AssistSidebarItem sidebarItem(const std::shared_ptr<AssistConversation>& conversation, bool indented);

    OpenAssistConversations openConversations_{*this};
    int promptsOpen_ = 0;
    // The conversation the last prompt asks about, and what waits for the prompts' answers.
    std::weak_ptr<AssistConversation> prompting_;
    std::vector<std::function<void()>> afterPrompt_;
};

}  // namespace quenmar
