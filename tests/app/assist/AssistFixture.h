/*
 * Wires an AssistController and an AssistConversations to each other and to the fakes held as
 * members, then makes a first conversation. Tests steer it through fields such as
 * `host.catalogue`, `capture->next` and `tabs`, and read the outcome from counters and lists such
 * as `host.notices`, `events` and `runners`. The callbacks capture the fixture and read its fields
 * when called. Steps the controller schedules wait in a queue until runScheduled() runs them, and
 * the destructor empties the runners before the members go.
 */
#pragma once

// A collection of conversations and an Assist controller over fakes: every conversation's window is the
// real window controller over a RecordingAssistWindow, every conversation's own runner a FakeChatRuns (the
// main runner too), and the shell, the keeper, the selection capture and the front application are
// recording fakes. Engine completions reach the main thread through the event loop: settle() delivers them.

#include "app/assist/AssistController.h"
#include "app/assist/AssistConversations.h"
#include "app/extensions/ExtensionCatalog.h"
#include "common/DeliverOn.h"
#include "support/FakeChatRuns.h"
#include "support/FakeEngineQueries.h"
#include "support/FakeEngineSettings.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/FakeWorkspace.h"
#include "support/GTestQtPrinters.h"
#include "support/assistwindow/RecordingAssistWindow.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace quenmar::testing {

class FakeAssistHost final : public AssistHost {
public:
    bool inProgress = false;
    int notices = 0;
    int busyUpdates = 0;
    bool consent = true;
    int catalogueReloads = 0;
    QList<ExtensionDescription> catalogue;
    int catalogueSets = 0;
    // A reload that brings a state overwrites this: with the state's reason when it is managed,
    // otherwise with nothing, so a reason set by a test is gone after it.
    std::optional<QString> policyReason;
    // Where a reload reads the catalogue, as the delegate does; without it a reload keeps the catalogue.
    std::shared_ptr<ExtensionRuns> catalogueRuns;
    AppConfiguration settings;
    std::optional<platform::RunningApplication> target;

    bool requestInProgress() const override { return inProgress; }
    void showRequestInProgressNotice() override { ++notices; }
    void updateBusyIndicator() override { ++busyUpdates; }
    bool ensureEndpointConsent() override { return consent; }
    QList<ExtensionDescription> extensionCatalog() const override { return catalogue; }
    void setExtensionCatalog(const QList<ExtensionDescription>& list) override {
        catalogue = list;
        ++catalogueSets;
    }
    std::optional<QString> extensionPolicyReason() const override { return policyReason; }
    // The counter rises when the reload is asked for, not when it ends. Both ways out pass through
    // `stored`, so `done` gets the catalogue as it stands after any update, and gets it even when
    // nothing was read.
    void reloadExtensionCatalog(std::function<void(const QList<ExtensionDescription>&)> done) override {
        ++catalogueReloads;
        const auto stored =
            deliverOn(&alive, [this, done](const std::optional<ExtensionCatalogState>& state) {
                // No state means nothing was read, so the list and the policy reason stay. A
                // failed read is different: it arrives as a state and overwrites both.
                if (state) {
                    setExtensionCatalog(state->list);
                    policyReason = state->isManaged() ? state->reason : std::nullopt;
                }
                if (done) done(catalogue);
            });
        if (!catalogueRuns) {
            stored(std::nullopt);
            return;
        }
        ExtensionCatalog::state(*catalogueRuns,
                                [stored](Result<ExtensionCatalogState, ExtensionRunError> read) {
                                    // A failed read stores the empty catalogue.
                                    stored(read ? read.value() : ExtensionCatalogState::none());
                                });
    }
    AppConfiguration configuration() const override { return settings; }
    std::optional<platform::RunningApplication> rewriteTargetApplication() const override { return target; }
    void setRewriteTargetApplication(
        const std::optional<platform::RunningApplication>& application) override {
        target = application;
    }

private:
    QObject alive;  // answers stop once the host is gone
};

class FakeAssistKeeper final : public AssistKeeper {
public:
    bool keeps = false;
    bool savable = false;
    int saves = 0;
    int clears = 0;
    int tabsRemembered = 0;

    void save(AssistConversation&) override { ++saves; }
    void cleared(AssistConversation&) override { ++clears; }
    void rememberOpenTabs(AssistConversations&) override { ++tabsRemembered; }
    bool keepsConversations() const override { return keeps; }
    bool hasSavableContent(const AssistConversation&) const override { return savable; }
};

class FakeSelection final : public AssistSelection {
public:
    explicit FakeSelection(AppSelectionDetails captured) : captured_(std::move(captured)) {}
    int submits = 0;
    QStringList written;
    // While set, every replacement fails with this error and `written` stays as it was. One call
    // does not use it up, so a test has to reset it to let a later replacement through.
    std::optional<BridgeError> refusal;
    ReplacementWrite write;  // what a replacement reports of itself, refused or not

    const AppSelectionDetails& details() const override { return captured_; }
    void markSubmitted() override { ++submits; }
    BridgeResult<void> replaceIfCurrent(const QString& text) override {
        if (refusal) return *refusal;
        written << text;
        return {};
    }
    ReplacementWrite lastWrite() const override { return write; }

private:
    AppSelectionDetails captured_;
};

class FakeSelectionCapture final : public SelectionCapturing {
public:
    struct Capture {
        bool orChat;
        std::int64_t before;
        std::int64_t after;
        bool allowFallback;
    };
    std::vector<Capture> captures;
    // Returned by each capture until a test changes it, so two captures in a row hand out the same
    // selection object. Left alone, it is the no-text-selected error.
    BridgeResult<std::shared_ptr<AssistSelection>> next = BridgeError::noTextSelected();

    BridgeResult<std::shared_ptr<AssistSelection>> capture(bool orChat, std::int64_t before,
                                                           std::int64_t after, bool allowFallback) override {
        captures.push_back({orChat, before, after, allowFallback});
        return next;
    }
};

// Returns the fake's own type, so a test can put it into `capture->next` and still read `submits`
// and `written` afterwards. The application name is fixed to Notes.
inline std::shared_ptr<FakeSelection> selectionOf(const QString& text, const QString& before = {},
                                                  const QString& after = {}) {
    AppSelectionDetails details;
    details.applicationName = QStringLiteral("Notes");
    details.selectedText = text;
    details.contextBefore = before;
    details.contextAfter = after;
    return std::make_shared<FakeSelection>(details);
}

class AssistFixture : public ::testing::Test {
protected:
    // The controller comes first because the configure callback dereferences it. The keeper,
    // runner factory and notifier are assigned, and the conversations handed to the controller,
    // before makeConversation(), so the first conversation finds all of them in place.
    AssistFixture() {
        AssistController::Dependencies dependencies;
        dependencies.host = &host;
        dependencies.runner = {mainRunner, queries, mainSettings, mainExtensions};
        dependencies.knowledgeChanges = &announcer;
        dependencies.defaults = &defaults;
        dependencies.workspace = &workspace;
        dependencies.capture = capture;
        // The delay is only recorded: a step waits for runScheduled(), so tests that poll take no
        // real time.
        dependencies.schedule = [this](int milliseconds, std::function<void()> step) {
            scheduled.push_back({milliseconds, std::move(step)});
        };
        dependencies.diagnostic = [this](const QString& event, const DiagnosticLog::Fields& fields) {
            events.push_back({event, fields});
        };
        dependencies.ownProcessId = 1;
        controller = std::make_unique<AssistController>(std::move(dependencies));

        AssistConversations::Construction construction;
        construction.tabsEnabled = [this] { return tabs; };
        construction.sidebarLayout = [] { return false; };
        construction.makeController = [this] {
            auto view = std::make_unique<test::RecordingAssistWindow>();
            auto window = std::make_shared<AssistWindowController>(
                std::move(view), AssistWindowController::Services{defaults, dialogs});
            windows.push_back(window);
            return window;
        };
        // Without tabs the limit is 1 whatever `parallel` says: parallel = 3 gives 1 while tabs is
        // false and 3 once it is true. Both are read at each call, so a test may change them after
        // construction.
        construction.parallelLimit = [this] { return tabs ? parallel : 1; };
        construction.configure = [this](const std::shared_ptr<AssistConversation>& conversation) {
            controller->wireAssist(conversation);
        };
        conversations = std::make_unique<AssistConversations>(std::move(construction), &defaults);
        conversations->keeper = keeper;
        conversations->runnerFactory = [this] {
            auto runner = std::make_shared<FakeChatRuns>();
            // The conversation and this list share one runner, which is how a test can complete a
            // request the conversation started. The settings fake is new for each runner and
            // separate from mainSettings.
            runners.push_back(runner);
            return ConversationRunner{runner, std::make_shared<FakeEngineSettings>()};
        };
        conversations->workNotifier = [this](const WorkEvent& event, const WorkPresence&) {
            notifications.push_back(event);
        };
        controller->setConversations(conversations.get());
        conversations->makeConversation();
    }

    // A fake runner keeps the completions it was given (and they hold their conversation): let go of them,
    // as a real runner does once a request has ended.
    ~AssistFixture() override {
        for (const auto& runner : runners) release(*runner);
        release(*mainRunner);
        // Members are destroyed after this body, so whatever is still queued runs while the
        // controller and the conversations exist.
        settle();
    }
    // A conversation owns its runner, the runner its stored completions, and those the
    // conversation: a ring of shared pointers that would not free itself. Emptying the lists
    // breaks it.
    static void release(FakeChatRuns& runner) {
        runner.chats.clear();
        runner.tasks.clear();
        runner.claim = FakeRunClaim{};
    }

    // Delivers what engine callbacks queued for the main thread.
    static void settle() {
        // A delivered callback can queue another, hence more than one pass. None of them waits: an
        // answer another thread has not posted yet stays undelivered.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    static AssistWindowController& windowOf(const AssistConversation& conversation) {
        return conversation.controller();
    }
    // What the conversation's window was told to show.
    static test::RecordingAssistWindow& viewOf(const AssistConversation& conversation) {
        // The cast is unchecked and holds because makeController builds each window over a
        // RecordingAssistWindow.
        return static_cast<test::RecordingAssistWindow&>(conversation.controller().window());
    }
    // The bubbles of the conversation's transcript, in order.
    static QList<AssistWindowController::TranscriptEntry> bubblesOf(const AssistConversation& conversation) {
        QList<AssistWindowController::TranscriptEntry> bubbles;
        for (const auto& entry : conversation.controller().transcript()) {
            if (entry.kind == AssistWindowController::TranscriptEntry::Kind::bubble) bubbles.append(entry);
        }
        return bubbles;
    }
    // The texts of its note bubbles, in order.
    static QStringList notesOf(const AssistConversation& conversation) {
        QStringList notes;
        for (const auto& bubble : bubblesOf(conversation)) {
            if (bubble.role == MessageRole::note) notes.append(bubble.text);
        }
        return notes;
    }
    // The user presses Stop while the conversation's window is busy.
    static void pressStop(const AssistConversation& conversation) { conversation.controller().stopRunning(); }
    // The user decides on the web-search approvals the window shows last.
    static void decide(const AssistConversation& conversation, const QList<WebApprovalDecision>& decisions) {
        const auto* approval =
            viewOf(conversation).last(test::RecordingAssistWindow::Item::Kind::webApproval);
        // ASSERT_TRUE leaves this helper only: without an approval the failure is recorded and the
        // calling test carries on.
        ASSERT_TRUE(approval);
        approval->onDecided(decisions);
    }

    // An open conversation with an empty chat session.
    std::shared_ptr<AssistConversation> openChat() {
        const auto conversation = conversations->conversationForNewWork();
        // EXPECT and an explicit return, because gtest's ASSERT macros return nothing and do not
        // compile in a function with a result.
        EXPECT_TRUE(conversation);
        if (!conversation) return nullptr;
        AssistSession session;
        session.logSessionKey = QStringLiteral("key");
        // The session goes in before opened(), so that call already sees it.
        conversation->session = session;
        conversations->opened(conversation);
        return conversation;
    }

    FakeChatRuns& runnerOf(const AssistConversation& conversation) {
        return static_cast<FakeChatRuns&>(*conversation.ownRunner.runs);
    }

    // Runs the pending Replace poll steps one by one; returns how many ran.
    int runScheduled() {
        int ran = 0;
        while (!scheduled.empty()) {
            // The step is moved out and popped before it runs, so a step that schedules another
            // finds the queue without itself. Follow-ups run in the same call: a step that
            // schedules one more gives 2. One that reschedules itself without end would keep this
            // loop going.
            auto step = std::move(scheduled.front().second);
            scheduled.pop_front();
            step();
            ++ran;
        }
        return ran;
    }

    bool tabs = false;
    int parallel = 1;
    test::FakePreferences defaults;
    test::FakeDialogs dialogs;
    FakeAssistHost host;
    test::FakeWorkspace workspace;
    std::shared_ptr<FakeAssistKeeper> keeper = std::make_shared<FakeAssistKeeper>();
    std::shared_ptr<FakeChatRuns> mainRunner = std::make_shared<FakeChatRuns>();
    std::shared_ptr<FakeEngineQueries> queries = std::make_shared<FakeEngineQueries>();
    std::shared_ptr<FakeEngineSettings> mainSettings = std::make_shared<FakeEngineSettings>();
    std::shared_ptr<FakeExtensionRuns> mainExtensions = std::make_shared<FakeExtensionRuns>();
    KnowledgeSourcesAnnouncer announcer;
    std::shared_ptr<FakeSelectionCapture> capture = std::make_shared<FakeSelectionCapture>();
    std::deque<std::pair<int, std::function<void()>>> scheduled;
    std::vector<std::pair<QString, DiagnosticLog::Fields>> events;
    std::vector<WorkEvent> notifications;
    std::vector<std::shared_ptr<AssistWindowController>> windows;
    std::vector<std::shared_ptr<FakeChatRuns>> runners;
    // These two are declared last so that they are destroyed first: they were given plain pointers
    // to members above, such as `host`, `defaults` and `announcer`, and their callbacks capture
    // the fixture.
    std::unique_ptr<AssistController> controller;
    std::unique_ptr<AssistConversations> conversations;
};

}  // namespace quenmar::testing
