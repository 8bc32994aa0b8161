#include "AssistFixture.h"
#include "app/engine/EngineTestSupport.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

AssistAnswer answerOf(const QString& text) {
    AssistAnswer answer;
    answer.text = text;
    answer.requestOutcome = "completed";
    return answer;
}

class QuestionRoadTest : public AssistFixture {
protected:
    QuestionRoadTest() { chat = openChat(); }
    FakeAssistWindow& window() { return windowOf(*chat); }
    void ask(const QString& question) { window().handlers.askHandler(question); }
    FakeChatRuns& runner() { return runnerOf(*chat); }
    QString lastStatus() const { return chat->session->requestHistory.last().status; }

    std::shared_ptr<AssistConversation> chat;
};

TEST_F(QuestionRoadTest, AskProgressAnswer) {
    chat->session->sources = {{"pg", "prod"}, {"es", "logs"}};
    window().reasoning = true;
    window().detail = AnswerDetail::brief;
    ask("How many orders?");
    ASSERT_EQ(runner().chats.size(), 1u);
    EXPECT_EQ(window().askedSource, "prod, logs");
    EXPECT_EQ(runner().chats[0].question, "How many orders?");
    EXPECT_EQ(runner().chats[0].detail, AnswerDetail::brief);
    EXPECT_TRUE(runner().chats[0].session.showsReasoning);
    EXPECT_EQ(lastStatus(), "pending");  // stored before the engine starts
    EXPECT_TRUE(conversations->isRunning(*chat));
    EXPECT_EQ(host.busyUpdates, 1);

    AssistProgress line;
    line.status = "running";
    runner().progress(line);
    EXPECT_EQ(window().steps.size(), 0);  // on the main thread, later
    settle();
    EXPECT_EQ(window().steps.size(), 1);

    runner().finishChat(answerOf("42"));
    settle();
    EXPECT_EQ(lastStatus(), "completed");
    EXPECT_FALSE(conversations->isRunning(*chat));
    EXPECT_EQ(host.busyUpdates, 2);
    EXPECT_EQ(window().calls, (QStringList{"showAsking: How many orders?", "showStep", "showDatabaseQueries",
                                           "appendAnswer: 42", "showClarificationOptions"}));
    EXPECT_EQ(notifications.size(), 1u);
}

TEST_F(QuestionRoadTest, NothingHappensWithoutASession) {
    chat->session.reset();
    host.inProgress = true;
    ask("anyone?");
    EXPECT_EQ(host.notices, 0);
    EXPECT_TRUE(window().calls.isEmpty());
}

TEST_F(QuestionRoadTest, ASecondQuestionWhileTheFirstRunsIsRefused) {
    ask("first");
    ask("second");
    EXPECT_EQ(host.notices, 1);
    EXPECT_EQ(runner().chats.size(), 1u);
    EXPECT_EQ(window().count("showAsking"), 1);
    EXPECT_TRUE(window().processing);
}

TEST_F(QuestionRoadTest, AShellRequestRefusesTheQuestion) {
    host.inProgress = true;
    ask("now?");
    EXPECT_EQ(host.notices, 1);
    host.inProgress = false;
    mainRunner->claim.busyElsewhere = true;
    ask("now?");
    EXPECT_EQ(host.notices, 2);
    EXPECT_TRUE(window().calls.isEmpty());
}

TEST_F(QuestionRoadTest, StopEndsCancelledWithoutNotification) {
    ask("slow one");
    window().pressStop();
    EXPECT_EQ(runner().claim.cancels, 1);
    runner().claim.failHeld(RewriteRunnerError::cancelled());
    settle();
    EXPECT_EQ(lastStatus(), "cancelled");
    EXPECT_EQ(window().calls.last(), "showStopped");
    EXPECT_TRUE(notifications.empty());
}

TEST_F(QuestionRoadTest, ApprovalResumesAndALateDecisionIsDropped) {
    ask("weather?");
    AssistAnswer waiting = answerOf("");
    waiting.pendingApproval = {{"a1", "search", "weather today", std::nullopt, std::nullopt}};
    runner().finishChat(waiting);
    settle();
    ASSERT_EQ(window().calls.last(), "showWebApproval");
    window().decide({{"a1", true, true}});
    ASSERT_EQ(runner().chats.size(), 2u);
    EXPECT_EQ(window().calls.last(), "showResuming");
    EXPECT_EQ(window().count("showAsking"), 1);
    const AssistSession& sent = runner().chats[1].session;
    EXPECT_EQ(sent.pendingWebQuestion, "weather?");
    EXPECT_EQ(sent.pendingWebItems.size(), 1);
    ASSERT_EQ(sent.webApprovals.size(), 1);
    EXPECT_TRUE(sent.webApprovals[0].approved);

    runner().finishChat(answerOf("Sunny."));
    settle();
    EXPECT_FALSE(chat->session->pendingWebQuestion);
    window().decide({{"a1", false, std::nullopt}});  // the panel's late answer
    EXPECT_EQ(runner().chats.size(), 2u);
}

TEST_F(QuestionRoadTest, ARefusedResumeOffersTheApprovalAgain) {
    ask("weather?");
    AssistAnswer waiting = answerOf("");
    waiting.pendingApproval = {{"a1", "search", "weather today", std::nullopt, std::nullopt}};
    runner().finishChat(waiting);
    settle();
    host.inProgress = true;  // a rewrite started meanwhile
    window().decide({{"a1", true, std::nullopt}});
    EXPECT_EQ(host.notices, 1);
    EXPECT_EQ(runner().chats.size(), 1u);
    // The window is not left waiting with the panel spent: it is shown again.
    EXPECT_EQ(window().count("showWebApproval"), 2);
    EXPECT_EQ(window().approvalItems.size(), 1);
    host.inProgress = false;
    window().decide({{"a1", true, std::nullopt}});
    EXPECT_EQ(runner().chats.size(), 2u);
}

TEST_F(QuestionRoadTest, ClearingKeepsTheSourcesAndIgnoresTheRunningAnswer) {
    chat->session->openingAnswer = "opening";
    chat->session->sources = {{"pg", "prod"}};
    chat->session->addedFiles = {{"a", "b"}};
    ask("long question");
    window().handlers.clearTranscriptHandler();
    EXPECT_EQ(chat->session->sources.size(), 1);
    EXPECT_TRUE(chat->session->sourceEverUsed);
    EXPECT_TRUE(chat->session->addedFiles.isEmpty());
    EXPECT_TRUE(chat->session->requestHistory.isEmpty());
    EXPECT_EQ(chat->session->logSessionKey.size(), 72);
    EXPECT_EQ(window().calls.last(), "conversationCleared: opening");
    EXPECT_EQ(keeper->clears, 1);
    EXPECT_EQ(runner().claim.cancels, 0);  // the question runs on

    runner().finishChat(answerOf("late"));
    settle();
    EXPECT_EQ(window().count("appendAnswer"), 0);
    EXPECT_FALSE(conversations->isRunning(*chat));
    EXPECT_EQ(host.busyUpdates, 2);
}

TEST_F(QuestionRoadTest, RemovingAFileThatIsNotThereStillRefreshesAndSaves) {
    chat->session->addedFiles = {{"a.txt", "x"}};
    chat->session->agentState = "state";
    const int chips = window().chipsSet;
    window().handlers.removeFileHandler("b.txt");
    EXPECT_EQ(chat->session->agentState, "state");
    EXPECT_EQ(window().chipsSet, chips + 1);
    EXPECT_EQ(keeper->saves, 1);
    window().handlers.removeFileHandler("a.txt");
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
    conversations->runnerFactory = [] { return ConversationRunner{}; };
    const ConversationRunner fallback = controller->runnerOf(*other);
    EXPECT_EQ(fallback.runs, mainRunner);
    EXPECT_FALSE(other->ownRunner);
}

TEST_F(QuestionRoadTest, TheEndOfTheSessionVoidsTheSourcesRefresh) {
    chat->holdsSourcesRefresher = true;
    controller->sourcesRefresher().isOpen = true;
    window().closeOrCancel();
    EXPECT_FALSE(chat->session);
    EXPECT_FALSE(chat->isOpen);
    EXPECT_FALSE(controller->sourcesRefresher().isOpen);
    EXPECT_EQ(controller->sourcesRefresher().generation, 1);
}

TEST_F(QuestionRoadTest, HandlersDoNothingOnceTheControllerIsGone) {
    controller.reset();
    ask("hello?");
    EXPECT_TRUE(window().calls.isEmpty());
    EXPECT_FALSE(window().handlers.historyAvailable());
}

// The Stop through a real runner: the engine process is ended and the question ends cancelled.
TEST_F(QuestionRoadTest, StopEndsTheEngine) {
    test::FakeEngineRunner engine;
    engine.engine.setScript(
        test::FakeEngineScript().whenAny().readInput().touch(engine.engine.path("started")).hang());
    conversations->runnerFactory = [&] { return ConversationRunner::of(engine.runner); };
    const auto conversation = conversations->makeConversation();
    conversation->session = AssistSession{};
    conversations->opened(conversation);
    windowOf(*conversation).handlers.askHandler("slow?");
    ASSERT_TRUE(engine.engine.waitFor("started"));
    windowOf(*conversation).pressStop();
    QDeadlineTimer deadline(20000);
    while (!windowOf(*conversation).calls.contains("showStopped") && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(conversation->session->requestHistory.last().status, "cancelled");
    EXPECT_TRUE(notifications.empty());
}

}  // namespace
}  // namespace quenmar::testing
