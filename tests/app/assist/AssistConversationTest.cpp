#include "AssistFixture.h"

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace assist_conversation_test {
namespace {

AssistAnswer answerOf(const QString& text) {
    AssistAnswer answer;
    answer.text = text;
    answer.requestOutcome = "completed";
    return answer;
}

class AssistConversationTest : public AssistFixture {
protected:
    AssistConversationTest() {
        conversation = openChat();
        requestID = conversation->session->beginRequest("why?", false);
        window().showAsking("why?", std::nullopt, [] {});
        asked = viewOf(*conversation).outline().indexOf("you:why?");
    }
    void finish(const Result<AssistAnswer, RewriteRunnerError>& result, const QString& id) {
        conversation->finishAsk(result, id, "why?", QString("prod"),
                                [this](const QString& question) { resumed << question; });
    }
    QString status() const { return conversation->session->requestHistory.last().status; }
    AssistWindowController& window() { return windowOf(*conversation); }
    // The transcript as the window shows it, from the question on.
    QStringList shown() { return viewOf(*conversation).outline().mid(asked); }

    qsizetype asked = 0;

    std::shared_ptr<AssistConversation> conversation;
    QString requestID;
    QStringList resumed;
};

TEST_F(AssistConversationTest, ALineOrResultOfASupersededRequestChangesNothing) {
    const QString newer = conversation->session->beginRequest("and now?", false);
    const AssistSession before = *conversation->session;
    AssistProgress line;
    line.status = "running";
    conversation->receive(line, requestID);
    finish(answerOf("late"), requestID);
    EXPECT_EQ(conversation->session->requestHistory, before.requestHistory);
    EXPECT_EQ(shown(), (QStringList{"you:why?", "activity"}));
    EXPECT_EQ(viewOf(*conversation).last(test::RecordingAssistWindow::Item::Kind::activity)->refreshes, 0);
    EXPECT_TRUE(window().isProcessing());
    EXPECT_EQ(keeper->saves, 0);
    EXPECT_TRUE(notifications.empty());

    conversation->receive(line, newer);
    EXPECT_EQ(viewOf(*conversation).last(test::RecordingAssistWindow::Item::Kind::activity)->refreshes, 1);
}

TEST_F(AssistConversationTest, StoppedIsRecordedAndSavedWithoutNotification) {
    conversation->session->pendingWebQuestion = "why?";
    finish(RewriteRunnerError::cancelled(), requestID);
    EXPECT_EQ(status(), "cancelled");
    EXPECT_EQ(shown(), (QStringList{"you:why?", "activity",
                                    "note:Stopped. The conversation and your selection are still here."}));
    EXPECT_FALSE(window().isProcessing());
    EXPECT_FALSE(conversation->session->pendingWebQuestion);
    EXPECT_EQ(keeper->saves, 1);
    EXPECT_TRUE(notifications.empty());
}

TEST_F(AssistConversationTest, AFailureIsShownSavedAndNotified) {
    finish(RewriteRunnerError::alreadyRunning(), requestID);
    EXPECT_EQ(status(), "failed");
    EXPECT_EQ(shown(),
              (QStringList{
                  "you:why?", "activity",
                  "quenmar:Another Quenmar request is already in progress. Please wait for it to finish."}));
    EXPECT_EQ(window().controls().statusTone, ui::Tone::red);
    EXPECT_EQ(keeper->saves, 1);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0], WorkEvent::answerFailed(QString("prod"), QString("why?")));
}

TEST_F(AssistConversationTest, AnAnswerIsShownInOrderAndKeepsOnlyStatusesOfAttachedSources) {
    conversation->session->sources = {{"pg", "prod"}};
    AssistAnswer answer = answerOf("because");
    answer.requestOutcome = "incomplete";
    answer.agentState = "agent";
    AssistSourceStatus pg;
    pg.command = "pg";
    pg.title = "prod";
    AssistSourceStatus es;
    es.command = "es";
    answer.sourceStatus = {pg, es};
    finish(answer, requestID);
    EXPECT_EQ(status(), "incomplete");
    EXPECT_EQ(conversation->session->agentState, "agent");
    EXPECT_EQ(conversation->session->sourceStatuses.keys(), QStringList{"pg"});
    EXPECT_EQ(shown(), (QStringList{"you:why?", "activity", "quenmar:because"}));
    EXPECT_FALSE(window().isProcessing());
    EXPECT_EQ(keeper->saves, 1);
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0], WorkEvent::answerReady(QString("prod"), QString("why?")));
    EXPECT_EQ(conversations->lastNotified.lock(), conversation);
}

TEST_F(AssistConversationTest, PendingApprovalsWaitForTheDecisionOfTheSameQuestion) {
    AssistAnswer answer = answerOf("");
    answer.pendingApproval = {{"1", "search", "weather", std::nullopt, std::nullopt}};
    finish(answer, requestID);
    EXPECT_EQ(status(), "incomplete");
    EXPECT_EQ(conversation->session->pendingWebQuestion, "why?");
    EXPECT_EQ(shown(), (QStringList{"you:why?", "activity", "approval"}));
    EXPECT_EQ(keeper->saves, 0);
    EXPECT_TRUE(notifications.empty());

    decide(*conversation, {{"1", true, std::nullopt}});
    EXPECT_EQ(resumed, QStringList{"why?"});
    EXPECT_EQ(conversation->session->webApprovals.size(), 1);

    // Decided again after another question took over: dropped.
    conversation->session->pendingWebQuestion = "something else";
    decide(*conversation, {{"1", false, std::nullopt}});
    EXPECT_EQ(resumed.size(), 1);
    EXPECT_TRUE(conversation->session->webApprovals.first().approved);
}

TEST_F(AssistConversationTest, AnExplanationBecomesAChatSession) {
    AssistResult result;
    result.task = AssistTask::explain;
    result.text = "It means this.";
    const AssistRequest request{"text", "", ""};
    EXPECT_TRUE(conversation->finishAssist(result, AssistTask::translate, request, "text"));
    ASSERT_TRUE(conversation->session);
    EXPECT_EQ(conversation->session->openingAnswer, "It means this.");
    EXPECT_EQ(conversation->session->selectedText, "text");
    EXPECT_EQ(conversation->session->logSessionKey.size(), 72);
    EXPECT_EQ(conversation->regenerable, (AssistConversation::Regenerable{AssistTask::explain, request}));
    EXPECT_EQ(keeper->saves, 1);
    EXPECT_EQ(notifications.size(), 1u);

    result.task = AssistTask::translate;
    EXPECT_FALSE(conversation->finishAssist(result, AssistTask::explain, request, "text"));
    EXPECT_FALSE(conversation->session);
    EXPECT_FALSE(conversation->regenerable);
    EXPECT_EQ(keeper->saves, 1);
}

TEST_F(AssistConversationTest, ResultsForAClosedWindowAreIgnored) {
    conversation->isStandalone = true;
    conversation->isOpen = false;
    AssistResult result;
    const QStringList before = viewOf(*conversation).outline();
    EXPECT_FALSE(conversation->finishAssist(result, AssistTask::explain, {}, "text"));
    EXPECT_EQ(viewOf(*conversation).outline(), before);
}

TEST_F(AssistConversationTest, EmptinessAndReuse) {
    // The fixture's question as if it had never been asked.
    window().cancelIfNeeded();
    window().clearTranscript();
    window().hasContent = false;
    conversation->isOpen = false;
    EXPECT_TRUE(conversation->isEmpty());  // closed, whatever its session holds
    conversation->isOpen = true;
    EXPECT_FALSE(conversation->isEmpty());  // a request record
    conversation->session = AssistSession{};
    EXPECT_TRUE(conversation->isEmpty());
    viewOf(*conversation).composer = "typing";
    EXPECT_FALSE(conversation->isEmpty());
}

TEST_F(AssistConversationTest, ReopenTakesTheFirstQuestionAfterAnActivity) {
    window().setTabbed(true);
    ReopenedConversation reopened;
    reopened.session.openingAnswer = "opening";
    SavedTranscriptEntry activity;
    activity.kind = "activity";
    SavedTranscriptEntry question;
    question.kind = "message";
    question.role = "you";
    question.text = "what   happened\nhere?";
    reopened.transcript = {activity, question};
    reopened.notes = {"Reopened."};
    reopened.name = "  My   tab ";
    reopened.group = "Work";
    conversation->reopen(reopened, "id-1", "model", nullptr);
    EXPECT_EQ(conversation->saveState.savedID, "id-1");
    EXPECT_EQ(window().firstQuestion(), "what   happened\nhere?");
    EXPECT_EQ(window().automaticTitle(), "what happened here?");
    EXPECT_EQ(window().customTitle(), "My tab");
    EXPECT_EQ(conversation->groupName, "Work");
    const auto bubbles = bubblesOf(*conversation);
    ASSERT_EQ(bubbles.size(), 2);
    EXPECT_EQ(bubbles[0].text, "what   happened\nhere?");
    EXPECT_EQ(bubbles[1].text, "Reopened.");
    EXPECT_TRUE(bubbles[1].reopenNote);
}

}  // namespace
}  // namespace assist_conversation_test
}  // namespace quenmar::testing
