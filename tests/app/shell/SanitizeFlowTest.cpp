// Sanitize from the panel: a redacted copy in an Assist window on that conversation's own runner, through
// the fake engine; the document and the clipboard stay as they were.

#include "ShellTestSupport.h"
#include "selection/AppSelectionSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

namespace quenmar::test {
namespace {

// Runs the sanitize action from hot key to finished Assist window and checks what the user sees at
// each stage. A test that expects a run scripts the fake engine first, then launches the shell,
// opens the panel over a selected piece of a text field and picks sanitize. The run carries on
// after the choice returns, so results are read only once the window's busy flag has dropped. The
// pasteboard change count noted just before the choice is the baseline for the closing check that
// neither field nor clipboard was written.
constexpr std::int32_t kEditor = 42;

class SanitizeFlow : public ::testing::Test {
protected:
    SanitizeFlow() {
        fixture.desktop.addFrontApplication(kEditor, QStringLiteral("com.example.Editor"),
                                            QStringLiteral("Editor"));
        field = fixture.desktop.addTextField(kEditor, QStringLiteral("ssh root@db1.example.com"), {4, 20});
        fixture.desktop.pasteboard.copyString(QStringLiteral("the user's clipboard"));
    }

    // The engine script and any settings must be in place before this call, since it both launches
    // the shell and starts the run. The hook runs with the panel already open, which lets a test
    // change the state between opening and choosing.
    AppDelegate& launchAndChooseSanitize(const std::function<void()>& beforeChoosing = {}) {
        AppDelegate& delegate = fixture.launch();
        EXPECT_TRUE(fixture.hotKeys.press(15, 0x0300));
        fixture.desktop.clock.runEventLoop(1.0);
        // Taken after the hot key has been handled, so pasteboard changes made while opening the
        // panel are not counted against sanitize.
        changeCount = fixture.desktop.pasteboard.changeCount();
        if (beforeChoosing) beforeChoosing();
        fixture.panel->onAction(PanelAction::rewrite(RewriteMode::sanitize).position());
        return delegate;
    }

    // The window of the latest conversation the shell worked in; none fails the test.
    RecordingAssistWindow& window() {
        if (fixture.assistWindows.isEmpty() || !fixture.assistWindows.last()) {
            // ASSERT macros need a void function, and this one returns a reference, so the failure
            // is recorded and the throw ends the test.
            ADD_FAILURE() << "no Assist window was made";
            throw std::runtime_error("no Assist window was made");
        }
        return *fixture.assistWindows.last();
    }
    QString answer() { return window().transcript.isEmpty() ? QString() : window().transcript.last().text; }
    // Returns the first standalone conversation, or the active one if there is none, so it is
    // unambiguous only while at most one standalone window exists.
    std::shared_ptr<AssistConversation> sanitizing() {
        for (const auto& conversation : fixture.assist->conversations().standaloneWindows)
            return conversation;
        return fixture.assist->conversations().active();
    }

    void expectDocumentAndClipboardUnchanged() {
        EXPECT_TRUE(field->writes.isEmpty());
        // The count also catches a write that puts the same text back, which comparing the string
        // alone would miss.
        EXPECT_EQ(fixture.desktop.pasteboard.changeCount(), changeCount);
        EXPECT_EQ(fixture.desktop.pasteboard.storedString(), QString("the user's clipboard"));
    }

    ShellFixture fixture;
    FakeElementRef field;
    std::int64_t changeCount = 0;
};

TEST_F(SanitizeFlow, TheRedactedCopyAndItsPlaceholdersAreShown) {
    // One claim of the conversation's runner: claiming it first and then running would refuse itself.
    fixture.engine.setScript(FakeEngineScript().whenAny().readInput().out(
        "{\"replacementText\":\"root@[HOST-1]\",\"placeholders\":[\"[HOST-1]\",\"[USER-1]\"]}"));
    AppDelegate& delegate = launchAndChooseSanitize();
    // Checked before any waiting, so the busy state must already be set when the choice returns.
    EXPECT_EQ(window().controls.status, QString("Redacting the selection…"));
    EXPECT_TRUE(window().controls.busy);
    EXPECT_TRUE(fixture.status->busy);
    EXPECT_FALSE(delegate.requestInProgress);  // the road's own flag is not touched
    ASSERT_TRUE(waitUntil([&] { return !window().controls.busy; }));
    EXPECT_EQ(window().shownTitle, QString("Redacted copy"));
    EXPECT_EQ(answer(), QString("root@[HOST-1]"));
    // The number and the list follow the placeholders array, not the text: the copy holds only
    // [HOST-1], yet 2 values are reported.
    EXPECT_EQ(window().controls.status,
              QString("Replaced 2 values: [HOST-1], [USER-1]. Your document and clipboard are "
                      "unchanged."));
    EXPECT_TRUE(window().controls.copyEnabled);
    EXPECT_EQ(fixture.engine.runs().last().arguments, (QStringList{"rewrite-request", "--mode", "sanitize"}));
    EXPECT_FALSE(delegate.runner()->isRunning());  // the conversation's own runner did the work
    EXPECT_FALSE(fixture.status->busy);
    EXPECT_FALSE(fixture.assist->anythingRunning());
    ASSERT_NE(sanitizing()->translationSelection, nullptr);
    EXPECT_EQ(sanitizing()->translationSelection->details().selectedText, QString("root@db1.example.com"));
    expectDocumentAndClipboardUnchanged();
}

TEST_F(SanitizeFlow, NothingToRedactStillShowsTheCopy) {
    // The reply has no placeholders key, and its text equals the selection.
    fixture.engine.setScript(
        FakeEngineScript().whenAny().readInput().out("{\"replacementText\":\"root@db1.example.com\"}"));
    launchAndChooseSanitize();
    ASSERT_TRUE(waitUntil([&] { return !window().controls.busy; }));
    EXPECT_EQ(answer(), QString("root@db1.example.com"));
    EXPECT_EQ(
        window().controls.status,
        QString("Nothing in the selection needed redacting. Your document and clipboard are unchanged."));
    expectDocumentAndClipboardUnchanged();
}

TEST_F(SanitizeFlow, CancelEndsTheEngineAndSaysRedactionWasCancelled) {
    // The marker file proves the engine is running before the cancel, and the hang keeps it from
    // finishing by itself.
    fixture.engine.setScript(FakeEngineScript().whenAny().touch(fixture.engine.path("started")).hang());
    launchAndChooseSanitize();
    ASSERT_TRUE(fixture.engine.waitFor("started"));
    const qint64 pid = fixture.engine.runs().last().pid;
    window().events->closeButtonPressed();
    ASSERT_TRUE(waitUntil([&] { return !window().controls.busy; }));
    EXPECT_EQ(window().controls.status, QString("Redaction was cancelled."));
    EXPECT_EQ(window().controls.statusTone, ui::Tone::red);
    // Signal 0 only probes the pid; a process that had ended but was not yet reaped would still be
    // found.
    EXPECT_NE(::kill(pid_t(pid), 0), 0);  // ended and reaped
    EXPECT_FALSE(fixture.status->busy);
    EXPECT_FALSE(fixture.assist->anythingRunning());
    expectDocumentAndClipboardUnchanged();
}

TEST_F(SanitizeFlow, EngineFailureIsShownInTheWindow) {
    // The error text ends in a newline, which the status shown must not carry.
    fixture.engine.setScript(FakeEngineScript().whenAny().readInput().err("model not found\n").exit(1));
    launchAndChooseSanitize();
    ASSERT_TRUE(waitUntil([&] { return !window().controls.busy; }));
    EXPECT_EQ(window().controls.status, QString("model not found"));
    EXPECT_EQ(window().controls.statusTone, ui::Tone::red);
    expectDocumentAndClipboardUnchanged();
}

TEST_F(SanitizeFlow, AtTheParallelLimitItIsRefusedWithTheNotice) {
    // Queued ahead because the alert is asked during the choice itself.
    fixture.dialogs.answerNextAlert(0);
    // A question starts while the panel shows; tabs are off, so the limit is one.
    launchAndChooseSanitize([&] { fixture.assist->requestStarted(fixture.assist->active()); });
    ASSERT_EQ(fixture.dialogs.asked.size(), 1);
    EXPECT_EQ(fixture.dialogs.asked[0].alert.title, QString("Another Quenmar request is in progress"));
    // The refusal comes before an engine is started, and the active conversation is left without a
    // selection.
    EXPECT_EQ(fixture.engine.runCount(), 0);
    EXPECT_EQ(fixture.assist->conversations().active()->translationSelection, nullptr);
    expectDocumentAndClipboardUnchanged();
}

TEST_F(SanitizeFlow, WithTabsOnEachRunGetsAStandaloneWindowOfItsOwn) {
    fixture.defaults.setValue("assistTabs", true);
    fixture.defaults.setValue("assistParallelQuestions", 2);
    fixture.engine.setScript(FakeEngineScript().whenAny().readInput().out("{\"replacementText\":\"x\"}"));
    launchAndChooseSanitize();
    ASSERT_TRUE(waitUntil([&] { return !window().controls.busy; }));
    // A new standalone window, not one of the tabs.
    ASSERT_EQ(fixture.assist->conversations().standaloneWindows.size(), 1u);
    EXPECT_TRUE(sanitizing()->isStandalone);
    // The standalone conversation does not add to this list, which stays at one.
    EXPECT_EQ(fixture.assist->conversations().all.size(), 1u);
    EXPECT_EQ(answer(), QString("x"));
}

}  // namespace
}  // namespace quenmar::test
