// A question's road through the real Assist window, one run per scenario: typed and answered, stopped,
// failed, waiting for a web-search decision, asking which one, and a saved transcript restored.

#include "AssistWindowSteps.h"
#include "AssistWindowUiFixture.h"

#include "app/assistwindow/AssistWindowTexts.h"
#include "app/assistwindow/views/AssistChoiceSheet.h"
#include "app/assistwindow/views/AssistCircleButton.h"
#include "app/assistwindow/views/AssistDetailsBlock.h"
#include "app/assistwindow/views/AssistWindowParts.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

namespace texts = AssistWindowTexts;

const QString kQuestion = "Why is the queue slow?";
const QString kIntroduction = "note:" + texts::chatIntroduction(false);

// The user types the question and presses Return.
void ask(AssistWindowUiFixture& f, const QString& question = kQuestion) {
    f.c().showChat("llama3", false, false);
    f.settle();
    QWidget* field = f.window->composerArea()->composer()->textEdit();
    QTest::keyClicks(field, question);
    QTest::keyClick(field, Qt::Key_Return);
}

QString activityTitle(const AssistWindowUiFixture& f) {
    return f.last<AssistActivityView>()->toggle()->text();
}

struct Run {
    const char* name;
    std::function<void(AssistWindowUiFixture&)> play;
    QStringList outline;
    std::function<void(AssistWindowUiFixture&)> check;
};

const Run kRuns[] = {
    {"QuestionToAnswer",
     [](AssistWindowUiFixture& f) {
         ask(f);
         f.c().showStep(progress("running", "select * from jobs"));
         f.c().showStep(progress("ran", "select * from jobs"));
         f.c().showStep(progress("answer-draft", {}, "The queue"));
         f.c().showStep(progress("answer-draft", {}, "The queue waits on a lock"));
         EXPECT_EQ(f.outline().last(), "draft:The queue waits on a lock");
         AssistDatabaseQuery ran;
         ran.status = "ran";
         ran.sql = "select * from jobs";
         f.c().showDatabaseQueries({ran}, "jobs-db");
         f.c().appendAnswer("The queue waits on a lock.", contextAt(0.5), "Read from jobs-db.", "",
                            "F1 lock wait 40%");
         f.settle();
     },
     {kIntroduction, "you:" + kQuestion, "activity", "quenmar:The queue waits on a lock.", "evidence",
      "note:Read from jobs-db."},
     [](AssistWindowUiFixture& f) {
         EXPECT_EQ(f.owner->callsStartingWith("ask: "), QStringList{"ask: " + kQuestion});
         EXPECT_TRUE(activityTitle(f).contains("Complete")) << activityTitle(f).toStdString();
         EXPECT_EQ(f.window->composerArea()->composer()->text(), "");
         EXPECT_TRUE(f.window->composerArea()->composer()->isComposerEnabled());
         EXPECT_TRUE(f.window->composerArea()->sendButton()->isVisible());
         EXPECT_FALSE(f.window->composerArea()->stopButton()->isVisible());
         EXPECT_FALSE(f.window->statusLabel()->isVisible());
         EXPECT_TRUE(f.window->composerArea()->contextMeter()->isVisible());
         EXPECT_EQ(f.window->composerArea()->contextMeter()->value(), 50);
         EXPECT_EQ(f.window->composerArea()->contextLabel()->text(), "Context 50% used. 12,345 tokens left.");
     }},
    {"Stop_CancelsOnceAndEndsStopped",
     [](AssistWindowUiFixture& f) {
         ask(f);
         EXPECT_TRUE(f.window->composerArea()->stopButton()->isVisible());
         EXPECT_FALSE(f.window->composerArea()->sendButton()->isVisible());
         QTest::mouseClick(f.window->composerArea()->stopButton(), Qt::LeftButton);
         EXPECT_EQ(f.owner->count("cancel"), 1);
         f.settle();
         // A late line of the stopped question changes nothing.
         f.c().showStep(progress("answer-draft", {}, "late"));
         f.c().showStep(progress("running", "select 1"));
         f.settle();
     },
     {kIntroduction, "you:" + kQuestion, "activity", "note:" + texts::stoppedNote},
     [](AssistWindowUiFixture& f) {
         EXPECT_EQ(f.owner->count("cancel"), 1);
         EXPECT_TRUE(activityTitle(f).contains("Stopped")) << activityTitle(f).toStdString();
         EXPECT_FALSE(f.c().isProcessing());
         EXPECT_TRUE(f.window->composerArea()->sendButton()->isVisible());
     }},
    {"Stop_ByEscape",
     [](AssistWindowUiFixture& f) {
         ask(f);
         QTest::keyClick(f.window, Qt::Key_Escape);
         f.settle();
     },
     {kIntroduction, "you:" + kQuestion, "activity", "note:" + texts::stoppedNote},
     [](AssistWindowUiFixture& f) { EXPECT_EQ(f.owner->count("cancel"), 1); }},
    {"Error_OnAnEmptyTranscriptTooLongForTheStatus",
     [](AssistWindowUiFixture& f) {
         f.c().showRunning(AssistTask::explain, f.owner->cancelHandler());
         f.c().showError(QString(89, 'a') + "." + QString(79, 'b') + "." + QString(130, 'c'));
     },
     {"quenmar:" + QString(89, 'a') + "." + QString(79, 'b') + "." + QString(130, 'c')},
     [](AssistWindowUiFixture& f) {
         EXPECT_EQ(f.window->headerLabel()->text(), "Could not complete that action");
         // The bubble holds it whole; the status line says where, under the failure's heading.
         EXPECT_EQ(f.window->statusLabel()->text(), "The reason is below.");
         EXPECT_EQ(f.window->statusLabel()->tone(), ui::Tone::red);
         EXPECT_TRUE(f.window->statusLabel()->isVisible());
     }},
    {"Error_EndingAQuestion",
     [](AssistWindowUiFixture& f) {
         ask(f);
         f.c().showError(QString(139, 'x') + "!" + QString(20, 'y'));
     },
     {kIntroduction, "you:" + kQuestion, "activity", "quenmar:" + QString(139, 'x') + "!" + QString(20, 'y')},
     [](AssistWindowUiFixture& f) {
         EXPECT_EQ(f.window->headerLabel()->text(), "Ask Quenmar");
         EXPECT_EQ(f.window->statusLabel()->text(), "Could not complete that action. The reason is below.");
         EXPECT_TRUE(activityTitle(f).contains("Failed"));
     }},
    {"Error_WithAnEmojiWholeInItsBubble",
     [](AssistWindowUiFixture& f) {
         f.c().showRunning(AssistTask::translate, f.owner->cancelHandler());
         f.c().showError(QString(139, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(30, 'y'));
     },
     {"quenmar:" + QString(139, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + QString(30, 'y')},
     [](AssistWindowUiFixture& f) { EXPECT_EQ(f.window->statusLabel()->text(), "The reason is below."); }},
    {"WebApprovalThenResuming",
     [](AssistWindowUiFixture& f) {
         ask(f);
         PendingWebApproval item;
         item.approvalId = "w1";
         item.tool = "search";
         item.text = "Search the web for \"queue lock wait\"";
         f.c().showWebApproval({item}, [&f](const QList<WebApprovalDecision>&) {
             f.owner->calls.append("decided");
             f.c().showResuming(f.owner->cancelHandler());
         });
         f.settle();
         EXPECT_EQ(f.window->statusLabel()->text(), "Waiting for your decision.");
         EXPECT_FALSE(f.window->composerArea()->composer()->isComposerEnabled());
         QTest::mouseClick(f.last<AssistWebApprovalView>()->row("w1").allow, Qt::LeftButton);
         f.settle();
     },
     {kIntroduction, "you:" + kQuestion, "activity", "approval", "activity"},
     [](AssistWindowUiFixture& f) {
         EXPECT_EQ(f.owner->count("decided"), 1);
         EXPECT_TRUE(f.c().isProcessing());
         EXPECT_EQ(f.window->statusLabel()->text(), "Thinking…");
         EXPECT_TRUE(f.window->composerArea()->stopButton()->isVisible());
     }},
    {"Clarification_ThreeOptionsAreButtons",
     [](AssistWindowUiFixture& f) {
         ask(f);
         f.c().appendAnswer("Which database?", contextAt(0.5), std::nullopt, "", "");
         f.dialogs.answerNextAlert("metrics (db2)");
         f.c().showClarificationOptions(
             {{"orders (db1)", "orders"}, {"metrics (db2)", "metrics"}, {"logs", "logs"}});
         f.settle();
     },
     {kIntroduction, "you:" + kQuestion, "activity", "quenmar:Which database?", "you:metrics", "activity"},
     [](AssistWindowUiFixture& f) {
         EXPECT_EQ(f.dialogs.asked.last().alert.buttonTitles(),
                   (QStringList{"orders (db1)", "metrics (db2)", "logs", "Cancel"}));
         EXPECT_EQ(f.owner->callsStartingWith("ask: ").last(), "ask: metrics");
     }},
    {"Clarification_FourOptionsInAListAskTheValueAsAQuestion",
     [](AssistWindowUiFixture& f) {
         ask(f);
         f.c().appendAnswer("Which one?", contextAt(0.5), std::nullopt, "", "");
         f.c().showClarificationOptions({{"Start over", "/clear"}, {"b", "b"}, {"c", "c"}, {"d", "d"}});
         f.settle();
         auto* sheet = f.window->findChild<AssistChoiceSheet*>();
         ASSERT_NE(sheet, nullptr);
         EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
         EXPECT_EQ(sheet->list()->size(), QSize(320, 25));
         EXPECT_EQ(sheet->list()->count(), 4);
         sheet->list()->setCurrentIndex(0);
         QTest::mouseClick(sheet->buttonAt(0), Qt::LeftButton);
         f.settle();
     },
     {kIntroduction, "you:" + kQuestion, "activity", "quenmar:Which one?", "you:/clear", "activity"},
     [](AssistWindowUiFixture& f) {
         // The engine's value is asked, never run as the command the user did not type.
         EXPECT_EQ(f.owner->callsStartingWith("ask: ").last(), "ask: /clear");
         EXPECT_TRUE(f.owner->callsStartingWith("command").isEmpty());
         EXPECT_EQ(f.window->findChild<AssistChoiceSheet*>(), nullptr);
     }},
    {"Clarification_ListCancelledReturnsToTheComposer",
     [](AssistWindowUiFixture& f) {
         ask(f);
         f.c().appendAnswer("Which one?", contextAt(0.5), std::nullopt, "", "");
         f.c().showClarificationOptions({{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}});
         f.settle();
         QTest::keyClick(f.window->findChild<AssistChoiceSheet*>(), Qt::Key_Escape);
         f.settle();
     },
     {kIntroduction, "you:" + kQuestion, "activity", "quenmar:Which one?"},
     [](AssistWindowUiFixture& f) {
         EXPECT_EQ(f.owner->callsStartingWith("ask: ").size(), 1);
         EXPECT_EQ(f.window->focusWidget(), f.window->composerArea()->composer()->textEdit());
     }},
    {"RestoreLeavesOutReopenNotes",
     [](AssistWindowUiFixture& f) {
         f.c().showChat("llama3", false, true);
         SavedActivity saved;
         saved.source = "jobs-db";
         saved.state = "Complete";
         f.c().restoreTranscript({{"message", "note", "Reopened from History.", {}},
                                  {"message", "you", kQuestion, {}},
                                  {"activity", {}, {}, saved},
                                  {"message", "quenmar", "A lock.", {}},
                                  {"evidence", {}, "F1 lock", {}},
                                  {"message", "note", "Reopened", {}}});
     },
     {"you:" + kQuestion, "activity", "quenmar:A lock.", "evidence", "note:Reopened"},
     [](AssistWindowUiFixture& f) { EXPECT_TRUE(activityTitle(f).contains("jobs-db")); }},
};

void PrintTo(const Run& run, std::ostream* os) {
    *os << run.name;
}

class AssistWindowScenario : public ::testing::TestWithParam<Run> {};

TEST_P(AssistWindowScenario, Runs) {
    AssistWindowUiFixture f;
    GetParam().play(f);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(f.outline(), GetParam().outline);
    GetParam().check(f);
}

INSTANTIATE_TEST_SUITE_P(AssistWindow, AssistWindowScenario, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenmar::test
