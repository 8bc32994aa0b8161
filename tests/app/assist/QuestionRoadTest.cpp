/*
 * Drives one question at a time through a conversation and checks the transcript, the request
 * history, the host's notices and the running state along the way. Each test starts with a chat
 * already open and asks through the window's handler. A fake runner records the run and holds it
 * until the test reports progress, finishes it or fails it. Those reports take effect on the main
 * thread later, so settle() has to come between a report and the checks on its result. The last
 * test uses a runner over a scripted engine process instead.
 */
#include "AssistFixture.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "app/engine/EngineTestSupport.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

// The outcome "completed" is what the request history later shows as the question's status. The
// approval tests start from the same answer with empty text and add the pending items.
AssistAnswer answerOf(const QString& text) {
    AssistAnswer answer;
    answer.text = text;
    answer.requestOutcome = "completed";
    return answer;
}

class QuestionRoadTest : public AssistFixture {
protected:
    QuestionRoadTest() { chat = openChat(); }
    AssistWindowController& window() { return windowOf(*chat); }
    // Calls the handler directly, so a "you:" line in the outline shows that the question was
    // accepted, not merely typed.
    void ask(const QString& question) { window().askHandler(question); }
    test::RecordingAssistWindow& view() { return viewOf(*chat); }
    // The refreshes of the question's activity.
    int steps() { return view().last(Item::Kind::activity)->refreshes; }
    using Item = test::RecordingAssistWindow::Item;
    FakeChatRuns& runner() { return runnerOf(*chat); }
    // Needs a live session with at least one accepted question: last() must not be called on an
    // empty history, as it is after a clearing.
    QString lastStatus() const { return chat->session->requestHistory.last().status; }

    // Held here too, so a test can still look at the conversation after its window has closed.
    std::shared_ptr<AssistConversation> chat;
};

TEST_F(QuestionRoadTest, AskProgressAnswer) {
    chat->session->sources = {{"pg", "prod"}, {"es", "logs"}};
    window().showsReasoning = true;
    view().detailWord = "brief";
    ask("How many orders?");
    ASSERT_EQ(runner().chats.size(), 1u);
    // The activity names the sources by their second field, in order: {"pg", "prod"} and {"es",
    // "logs"} give "prod, logs".
    EXPECT_EQ(view().last(Item::Kind::activity)->source, "prod, logs");
    EXPECT_EQ(runner().chats[0].question, "How many orders?");
    EXPECT_EQ(runner().chats[0].detail, AnswerDetail::brief);
    EXPECT_TRUE(runner().chats[0].session.showsReasoning);
    EXPECT_EQ(lastStatus(), "pending");  // stored before the engine starts
    EXPECT_TRUE(conversations->isRunning(*chat));
    EXPECT_EQ(host.busyUpdates, 1);

    AssistProgress line;
    line.status = "running";
    runner().progress(line);
    EXPECT_EQ(steps(), 0);  // on the main thread, later
    settle();
    EXPECT_EQ(steps(), 1);

    runner().finishChat(answerOf("42"));
    settle();
    EXPECT_EQ(lastStatus(), "completed");
    EXPECT_FALSE(conversations->isRunning(*chat));
    // One update came when the question started and one when it ended, so the host hears of both
    // changes.
    EXPECT_EQ(host.busyUpdates, 2);
    EXPECT_EQ(view().outline(), (QStringList{"you:How many orders?", "activity", "quenmar:42"}));
    EXPECT_FALSE(window().isProcessing());
    EXPECT_EQ(notifications.size(), 1u);
}

TEST_F(QuestionRoadTest, NothingHappensWithoutASession) {
    chat->session.reset();
    // With a session this would bring a notice, as in AShellRequestRefusesTheQuestion. No notice
    // here shows that the missing session ends the ask silently.
    host.inProgress = true;
    ask("anyone?");
    EXPECT_EQ(host.notices, 0);
    EXPECT_TRUE(view().outline().isEmpty());
    EXPECT_FALSE(window().isProcessing());
}

TEST_F(QuestionRoadTest, ASecondQuestionWhileTheFirstRunsIsRefused) {
    ask("first");
    ask("second");
    EXPECT_EQ(host.notices, 1);
    EXPECT_EQ(runner().chats.size(), 1u);
    // The refused question leaves no line in the transcript and does not disturb the first one,
    // which is still processing.
    EXPECT_EQ(view().outline().filter("you:"), QStringList{"you:first"});
    EXPECT_TRUE(window().isProcessing());
}

TEST_F(QuestionRoadTest, AShellRequestRefusesTheQuestion) {
    host.inProgress = true;
    ask("now?");
    EXPECT_EQ(host.notices, 1);
    // Cleared first, so the second notice can only come from the main runner's claim being busy
    // elsewhere.
    host.inProgress = false;
    mainRunner->claim.busyElsewhere = true;
    ask("now?");
    EXPECT_EQ(host.notices, 2);
    EXPECT_TRUE(view().outline().isEmpty());
    EXPECT_FALSE(window().isProcessing());
}

TEST_F(QuestionRoadTest, StopEndsCancelledWithoutNotification) {
    ask("slow one");
    // Stop only asks the claim to cancel. The question ends when the held run fails with the
    // cancelled error, which the test delivers itself.
    pressStop(*chat);
    EXPECT_EQ(runner().claim.cancels, 1);
    runner().claim.failHeld(RewriteRunnerError::cancelled());
    settle();
    EXPECT_EQ(lastStatus(), "cancelled");
    EXPECT_EQ(view().outline().last(), "note:" + AssistWindowTexts::stoppedNote);
    EXPECT_FALSE(window().isProcessing());
    EXPECT_TRUE(notifications.empty());
}

TEST_F(QuestionRoadTest, ApprovalResumesAndALateDecisionIsDropped) {
    ask("weather?");
    AssistAnswer waiting = answerOf("");
    // An answer with pending items does not end the exchange: the transcript shows an approval
    // panel, and the decision starts a second run.
    waiting.pendingApproval = {{"a1", "search", "weather today", std::nullopt, std::nullopt}};
    runner().finishChat(waiting);
    settle();
    ASSERT_EQ(view().outline().last(), "approval");
    decide(*chat, {{"a1", true, true}});
    ASSERT_EQ(runner().chats.size(), 2u);
    EXPECT_EQ(view().outline().last(), "activity");
    EXPECT_TRUE(window().isProcessing());
    EXPECT_EQ(view().outline().filter("you:"), QStringList{"you:weather?"});
    const AssistSession& sent = runner().chats[1].session;
    // The resumed run carries the question in its session, which is why the transcript still has a
    // single "you:" line.
    EXPECT_EQ(sent.pendingWebQuestion, "weather?");
    EXPECT_EQ(sent.pendingWebItems.size(), 1);
    ASSERT_EQ(sent.webApprovals.size(), 1);
    EXPECT_TRUE(sent.webApprovals[0].approved);

    runner().finishChat(answerOf("Sunny."));
    settle();
    EXPECT_FALSE(chat->session->pendingWebQuestion);
    // The final answer has cleared the pending question, so this decision has nothing to resume
    // and the count of runs stays at two.
    decide(*chat, {{"a1", false, std::nullopt}});  // the panel's late answer
    EXPECT_EQ(runner().chats.size(), 2u);
}

TEST_F(QuestionRoadTest, ARefusedResumeOffersTheApprovalAgain) {
    ask("weather?");
    AssistAnswer waiting = answerOf("");
    waiting.pendingApproval = {{"a1", "search", "weather today", std::nullopt, std::nullopt}};
    runner().finishChat(waiting);
    settle();
    host.inProgress = true;  // a rewrite started meanwhile
    decide(*chat, {{"a1", true, std::nullopt}});
    EXPECT_EQ(host.notices, 1);
    EXPECT_EQ(runner().chats.size(), 1u);
    // The window is not left waiting with the panel spent: it is shown again.
    EXPECT_EQ(view().outline().count("approval"), 2);
    EXPECT_EQ(view().last(Item::Kind::webApproval)->approvals.size(), 1);
    host.inProgress = false;
    // The refusal kept the pending item, so the same id "a1" can be decided again and now starts
    // the second run.
    decide(*chat, {{"a1", true, std::nullopt}});
    EXPECT_EQ(runner().chats.size(), 2u);
}

TEST_F(QuestionRoadTest, ClearingKeepsTheSourcesAndIgnoresTheRunningAnswer) {
    chat->session->openingAnswer = "opening";
    chat->session->sources = {{"pg", "prod"}};
    chat->session->addedFiles = {{"a", "b"}};
    ask("long question");
    window().clearTranscriptHandler();
    EXPECT_EQ(chat->session->sources.size(), 1);
    EXPECT_TRUE(chat->session->sourceEverUsed);
    EXPECT_TRUE(chat->session->addedFiles.isEmpty());
    EXPECT_TRUE(chat->session->requestHistory.isEmpty());
    EXPECT_EQ(chat->session->logSessionKey.size(), 72);
    EXPECT_EQ(view().outline(), (QStringList{"quenmar:opening", "note:" + AssistWindowTexts::clearedNote}));
    EXPECT_EQ(keeper->clears, 1);
    // Clearing leaves the run alone. Its late answer is kept out of the new transcript, yet it
    // still ends the running state and brings the second busy update.
    EXPECT_EQ(runner().claim.cancels, 0);  // the question runs on

    runner().finishChat(answerOf("late"));
    settle();
    EXPECT_TRUE(view().outline().filter("quenmar:late").isEmpty());
    EXPECT_FALSE(conversations->isRunning(*chat));
    EXPECT_EQ(host.busyUpdates, 2);
}

TEST_F(QuestionRoadTest, RemovingAFileThatIsNotThereStillRefreshesAndSaves) {
    chat->session->addedFiles = {{"a.txt", "x"}};
    chat->session->agentState = "state";
    const int applied = view().applied;
    // No file has this name, so the agent state stays; it is dropped only when a file really
    // leaves, as with "a.txt" below. The chips and the save are done either way.
    window().removeFileHandler("b.txt");
    EXPECT_EQ(chat->session->agentState, "state");
    EXPECT_EQ(view().applied, applied + 1) << "the chips were set again";
    EXPECT_EQ(keeper->saves, 1);
    window().removeFileHandler("a.txt");
    EXPECT_FALSE(chat->session->agentState);
    EXPECT_TRUE(chat->session->addedFiles.isEmpty());
}

TEST_F(QuestionRoadTest, TheConversationsOwnRunnerIsMadeOnceAndTheMainRunnerIsTheFallback) {
    ask("one");
    runner().finishChat(answerOf("1"));
    settle();
    ask("two");
    EXPECT_EQ(runners.size(), 1u);
    EXPECT_EQ(runner().chats.size(), 2u);

    const auto other = conversations->makeConversation();
    // A factory that returns an empty runner makes the conversation fall back to the main one, and
    // the fallback is not stored as the conversation's own.
    conversations->runnerFactory = [] { return ConversationRunner{}; };
    const ConversationRunner fallback = controller->runnerOf(*other);
    EXPECT_EQ(fallback.runs, mainRunner);
    EXPECT_FALSE(other->ownRunner);
}

TEST_F(QuestionRoadTest, TheEndOfTheSessionVoidsTheSourcesRefresh) {
    // Closing the window must do more than end the session when the chat holds an open refresher:
    // the refresher is shut and its generation moves on.
    chat->holdsSourcesRefresher = true;
    controller->sourcesRefresher().isOpen = true;
    window().closeOrCancel();
    EXPECT_FALSE(chat->session);
    EXPECT_FALSE(chat->isOpen);
    EXPECT_FALSE(controller->sourcesRefresher().isOpen);
    EXPECT_EQ(controller->sourcesRefresher().generation, 1);
}

TEST_F(QuestionRoadTest, HandlersDoNothingOnceTheControllerIsGone) {
    // The window outlives the controller and keeps its handlers, so they must cope with the
    // controller being gone.
    controller.reset();
    ask("hello?");
    EXPECT_TRUE(view().outline().isEmpty());
    EXPECT_FALSE(window().historyAvailable());
}

// The Stop through a real runner: the engine process is ended and the question ends cancelled.
TEST_F(QuestionRoadTest, StopEndsTheEngine) {
    test::FakeEngineRunner engine;
    // The script touches "started" and then hangs, so it cannot finish by itself. Waiting for that
    // file makes sure Stop meets a running process.
    engine.engine.setScript(
        test::FakeEngineScript().whenAny().readInput().touch(engine.engine.path("started")).hang());
    conversations->runnerFactory = [&] { return ConversationRunner::of(engine.runner); };
    // A new conversation, so that its runner comes from the factory just set.
    const auto conversation = conversations->makeConversation();
    conversation->session = AssistSession{};
    conversations->opened(conversation);
    windowOf(*conversation).askHandler("slow?");
    ASSERT_TRUE(engine.engine.waitFor("started"));
    pressStop(*conversation);
    // Ending a real process takes time and its result arrives through the event loop, so events
    // are pumped for up to 20 seconds. If that runs out, the status check below fails instead of
    // the test hanging.
    QDeadlineTimer deadline(20000);
    while (windowOf(*conversation).isProcessing() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(conversation->session->requestHistory.last().status, "cancelled");
    EXPECT_TRUE(notifications.empty());
}

}  // namespace
}  // namespace quenmar::testing
