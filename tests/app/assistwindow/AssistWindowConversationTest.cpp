// A chat question through the controller over a recording window: asking, steps, drafts, queries, the
// answer, approvals, clarifications, stopping, clearing, restoring, chips and the context meter.

#include "AssistWindowFixture.h"
#include "app/assistwindow/ActivityFixtures.h"

#include "app/assistwindow/AssistWindowTexts.h"

namespace quenmar::test {
namespace assist_window_conversation_test {
namespace {

using Kind = RecordingAssistWindow::Item::Kind;
namespace texts = AssistWindowTexts;

// Adds nothing to the fixture; it gives these tests a suite name of their own. A test drives the
// controller through c() and then reads what reached the recording window (items, calls, controls)
// and the owner (calls). Replies that come through the event loop need settle() before they can be
// checked, and gtest builds a fresh fixture for each test, so nothing carries over.
class AssistWindowQuestion : public AssistWindowFixture {};

// Built during static initialization, before main runs, so chatIntroduction must not rely on a
// static object of another source file, which may not exist yet.
const QString kIntroduction = texts::chatIntroduction(false);

TEST_F(AssistWindowQuestion, AskingShowsTheQuestionAndItsActivity) {
    c().showChat("llama3", false, false);
    // The question has 22 characters, so the second argument points just past its last one.
    window->setComposerText("Why is the queue slow?", 22);
    // Both call lists are emptied after the setup, because the owner's is compared as a whole
    // below and would otherwise also hold what showChat caused.
    window->calls.clear();
    owner->calls.clear();
    // Set before send(), since a question's activity takes its source at the moment of asking.
    owner->source = "orders";
    c().send();
    EXPECT_EQ(owner->calls, (QStringList{"ask: Why is the queue slow?", "sidebarChanged"}));
    // The logo goes with the first question; the introduction stays.
    EXPECT_EQ(window->outline(),
              (QStringList{"note:" + kIntroduction, "you:Why is the queue slow?", "activity"}));
    const RecordingAssistWindow::Item* activity = window->last(Kind::activity);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->source, "orders");
    // The number revealed is the activity's, not the question's: the activity is the lower of the
    // two new items, so the view goes to the very end.
    EXPECT_TRUE(window->calls.contains(QString("reveal %1").arg(activity->item)));
    EXPECT_EQ(window->composer, "");
    EXPECT_EQ(window->controls.status, "Thinking…");
    EXPECT_FALSE(window->controls.composerEnabled);
    EXPECT_TRUE(window->controls.busy);
    EXPECT_TRUE(window->controls.stopShown);
    EXPECT_FALSE(window->controls.sendShown);
    EXPECT_TRUE(c().hasContent);
    EXPECT_EQ(c().firstQuestion(), "Why is the queue slow?");
}

TEST_F(AssistWindowQuestion, FirstQuestionNamesATabOnlyOnce) {
    c().setTabbed(true);
    c().showChat("llama3", false, false);
    c().showAsking("First one", std::nullopt, owner->cancelHandler());
    EXPECT_EQ(window->shownTitle, "First one");
    // The answer ends the first question, so the next showAsking starts a second one in the same
    // chat and the title has a real chance to change.
    c().appendAnswer("Yes.", contextAt(0.1), std::nullopt, "", "");
    c().showAsking("Second one", std::nullopt, owner->cancelHandler());
    EXPECT_EQ(window->shownTitle, "First one");
    // Outside a chat no first question is recorded.
    c().showRunning(AssistTask::draftReply, owner->cancelHandler());
    c().showAsking("Not a chat", std::nullopt, owner->cancelHandler());
    // Leaving the chat also drops the question recorded earlier: the result is empty, not "First
    // one".
    EXPECT_EQ(c().firstQuestion(), std::nullopt);
}

TEST_F(AssistWindowQuestion, StepsDraftsQueriesAndTheAnswer) {
    c().showsReasoning = false;
    askInChat();
    c().showStep(progress("compacting"));
    EXPECT_EQ(window->controls.status, "Making room in the conversation…");
    c().showStep(progress("answering"));
    EXPECT_EQ(window->controls.status, "Thinking…");
    c().showStep(progress("running", "select count(*) from orders"));
    c().showStep(progress("ran", "select count(*) from orders"));
    ASSERT_TRUE(window->last(Kind::activity));
    // The item's handle is copied instead of keeping the pointer, because drafts, the answer and
    // notes change the window's items before this activity is looked up again with find().
    const AssistTranscriptItem activityItem = window->last(Kind::activity)->item;

    // Cleared here so that the "follow" count below covers just the three draft steps.
    window->calls.clear();
    c().showStep(progress("answer-draft", {}, "The queue"));
    c().showStep(progress("answer-draft", {}, "The queue is slow"));
    c().showStep(progress("answer-draft", {}, "The queue is slow"));
    ASSERT_FALSE(window->outline().isEmpty());
    EXPECT_EQ(window->outline().last(), "draft:The queue is slow");
    // The same draft again still follows the end.
    EXPECT_EQ(window->count("follow"), 3);

    // Comes before the answer, while the question still runs, so the list goes into the question's
    // own activity. The same statement has by now been reported as running, as ran and in this
    // list, yet the activity ends with one query, not three.
    c().showDatabaseQueries({query("ran", QString("select count(*) from orders"))}, "orders");
    c().appendAnswer("The queue is slow because of one lock.", contextAt(0.5), "Checked against orders.", "",
                     "F1 lock wait 40%");
    // The draft is gone and the final answer stands in its place. Evidence comes before the note,
    // although the note is the earlier argument of appendAnswer.
    EXPECT_EQ(window->outline(), (QStringList{"note:" + kIntroduction, "you:Why is the queue slow?",
                                              "activity", "quenmar:The queue is slow because of one lock.",
                                              "evidence:F1 lock wait 40%", "note:Checked against orders."}));
    const RecordingAssistWindow::Item* activity = window->find(activityItem);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->activity.state, "Complete");
    EXPECT_EQ(activity->activity.source, "orders");
    EXPECT_EQ(activity->activity.queries.size(), 1);
    EXPECT_EQ(c().currentActivity(), std::nullopt);
    EXPECT_EQ(c().draftView(), std::nullopt);
    EXPECT_FALSE(c().isProcessing());
    EXPECT_EQ(window->controls.status, "");
    EXPECT_TRUE(window->controls.composerEnabled && window->controls.sendShown &&
                !window->controls.stopShown);
    EXPECT_TRUE(window->controls.contextShown);
    // The fraction 0.5 is shown as 50 percent, and half is also the lowest value at which the
    // meter appears.
    EXPECT_EQ(window->controls.meterValue, 50);

    // A late line of the finished question changes nothing.
    const QStringList before = window->outline();
    // Finishing cleared both the draft and the current activity, so a step that arrives late must
    // be dropped and not open new ones.
    c().showStep(progress("answer-draft", {}, "late"));
    c().showStep(progress("running", "select 1"));
    EXPECT_EQ(window->outline(), before);
}

TEST_F(AssistWindowQuestion, DraftNeedsTextAndARunningQuestion) {
    askInChat();
    window->calls.clear();
    // A step without text and one with an empty text are different inputs. Neither may create a
    // draft item or scroll the view.
    c().showStep(progress("answer-draft"));
    c().showStep(progress("answer-draft", {}, ""));
    EXPECT_EQ(window->last(Kind::draft), nullptr);
    EXPECT_EQ(window->count("follow"), 0);
}

TEST_F(AssistWindowQuestion, QueriesWithoutLinesAddNothing) {
    askInChat();
    const QStringList before = window->outline();
    c().showDatabaseQueries({}, "orders");
    // A thinking step shows only with reasoning on.
    AssistDatabaseQuery thinking;
    thinking.status = "thinking";
    thinking.reason = "maybe the index";
    c().showDatabaseQueries({thinking}, "orders");
    EXPECT_EQ(window->outline(), before);
    ASSERT_TRUE(window->last(Kind::activity));
    // The outline prints just "activity" for such an item, so it could not reveal a needless
    // redraw; the refresh count does.
    EXPECT_EQ(window->last(Kind::activity)->refreshes, 0);
}

TEST_F(AssistWindowQuestion, QueriesAfterTheQuestionEndedMakeAFinishedActivity) {
    askInChat();
    c().appendAnswer("Done.", contextAt(0.1), std::nullopt, "", "");
    // No activity is current any more, so a new one is made, finished from the start, with the
    // source given here. A query still marked "running" becomes "incomplete", as nothing will
    // report its end.
    c().showDatabaseQueries({query("running", QString("select 1"))}, "metrics");
    const RecordingAssistWindow::Item* activity = window->last(Kind::activity);
    ASSERT_TRUE(activity);
    ASSERT_FALSE(window->outline().isEmpty());
    // The question's own activity stands before the answer, so an activity at the very end proves
    // that a second one was added.
    EXPECT_EQ(window->outline().last(), "activity");
    EXPECT_EQ(activity->source, "metrics");
    EXPECT_EQ(activity->activity.state, "Complete");
    ASSERT_FALSE(activity->activity.queries.isEmpty());
    EXPECT_EQ(activity->activity.queries.first().status, "incomplete");
    EXPECT_EQ(c().currentActivity(), std::nullopt);
}

TEST_F(AssistWindowQuestion, ActivityOfAQuestionKeepsItsFirstSource) {
    c().showChat("llama3", false, false);
    // The owner's source is fixed when the question is asked. The "metrics" passed with the
    // queries is then ignored, unlike in the test above, where no activity was open and the
    // argument was used.
    owner->source = "orders";
    c().submit("Why?");
    c().showDatabaseQueries({query("ran", QString("select 1"))}, "metrics");
    EXPECT_EQ(window->outline().count("activity"), 1);
    ASSERT_TRUE(window->last(Kind::activity));
    EXPECT_EQ(window->last(Kind::activity)->source, "orders");
}

TEST_F(AssistWindowQuestion, AnswerWithoutNoteOrEvidence) {
    askInChat();
    // Here the note is an empty string, not a missing value, and the evidence is nothing but white
    // space. Both count as absent, so the answer stays the last item.
    c().appendAnswer("Because.", contextAt(0.1), "", "", " \n\t ");
    ASSERT_FALSE(window->outline().isEmpty());
    EXPECT_EQ(window->outline().last(), "quenmar:Because.");
    EXPECT_EQ(window->outline().count("activity"), 1);
}

TEST_F(AssistWindowQuestion, ReasoningGoesIntoTheQuestionsActivity) {
    c().showsReasoning = true;
    askInChat();
    // The fourth argument is the reasoning. It is stored in the activity the question already has,
    // with its line break kept, and the activity opens with the reasoning showing.
    c().appendAnswer("Because.", contextAt(0.1), std::nullopt, "a\nb", "");
    const RecordingAssistWindow::Item* activity = window->last(Kind::activity);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->activity.reasoning, "a\nb");
    EXPECT_TRUE(activity->showingReasoning);
    EXPECT_EQ(activity->activity.state, "Complete");

    // With reasoning off no block is made for it.
    c().showsReasoning = false;
    c().showResult(
        [] {
            AssistResult r;
            r.task = AssistTask::explain;
            r.text = "x";
            r.reasoning = "a";
            return r;
        }(),
        false);
    // A null here needs two things: no block was made for the new reasoning, and showResult
    // removed the activity of the chat before it.
    EXPECT_EQ(window->last(Kind::activity), nullptr);
}

TEST_F(AssistWindowQuestion, StopCancelsOnceAndEndsInStopped) {
    askInChat();
    c().showStep(progress("answer-draft", {}, "Half"));
    // The cancel handler is called at once, but the owner's answer comes later through the event
    // loop. The count is therefore checked both before and after settle(), to catch a second
    // cancel.
    c().stopRunning();
    EXPECT_EQ(owner->count("cancel"), 1);
    settle();  // the owner answers with showStopped
    EXPECT_EQ(owner->count("cancel"), 1);
    // The half-written draft is removed and not kept as an answer, while the question and its
    // activity stay.
    EXPECT_EQ(window->outline(),
              (QStringList{"note:" + kIntroduction, "you:Why is the queue slow?", "activity",
                           "note:Stopped. The conversation and your selection are still here."}));
    ASSERT_TRUE(window->last(Kind::activity));
    EXPECT_EQ(window->last(Kind::activity)->activity.state, "Stopped");
    EXPECT_FALSE(c().isProcessing());
    EXPECT_EQ(window->controls.status, "");
    EXPECT_TRUE(window->controls.composerEnabled);
    ASSERT_FALSE(window->calls.isEmpty());
    EXPECT_EQ(window->calls.last(), "focus");
    c().showStep(progress("running", "select 1"));
    ASSERT_TRUE(window->last(Kind::activity));
    // The activity is still in the window after stopping, but it is no longer current, so the late
    // query must not appear in it.
    EXPECT_EQ(window->last(Kind::activity)->activity.queries.size(), 0);
}

TEST_F(AssistWindowQuestion, WebApprovalWaitsThenResumes) {
    askInChat();
    PendingWebApproval item;
    item.approvalId = "w1";
    item.tool = "search";
    item.text = "Search the web for \"queue lock\"";
    QList<WebApprovalDecision> decided;
    // Resuming is the owner's part: the callback itself calls showResuming, and the controller
    // just passes the decisions on. The list is captured by reference, so it must outlive the
    // callback.
    c().showWebApproval({item}, [&](const QList<WebApprovalDecision>& decisions) {
        decided = decisions;
        c().showResuming(owner->cancelHandler());
    });
    ASSERT_TRUE(c().webApprovalViewForTesting());
    const RecordingAssistWindow::Item* approval = window->find(*c().webApprovalViewForTesting());
    ASSERT_NE(approval, nullptr);
    EXPECT_EQ(approval->approvals.size(), 1);
    ASSERT_TRUE(window->last(Kind::activity));
    EXPECT_EQ(window->last(Kind::activity)->activity.state, "Waiting for your decision");
    EXPECT_EQ(window->controls.status, "Waiting for your decision.");
    EXPECT_FALSE(window->controls.composerEnabled);
    // Waiting is a state of its own: nothing is processing, yet the composer stays disabled until
    // the decision is made.
    EXPECT_FALSE(c().isProcessing());

    approval->onDecided({{"w1", true, std::nullopt}});
    EXPECT_EQ(decided.size(), 1);
    EXPECT_TRUE(c().isProcessing());
    // The first two items, the introduction and the question, are skipped. Resuming opens a second
    // activity below the approval and does not reopen the one that waited.
    EXPECT_EQ(window->outline().mid(2), (QStringList{"activity", "approval", "activity"}));
    EXPECT_EQ(window->controls.status, "Thinking…");
    EXPECT_TRUE(window->controls.stopShown);
}

// --- Clarification -----------------------------------------------------------------------------------

TEST_F(AssistWindowQuestion, ClarificationWithFewOptionsOffersAButtonEach) {
    askInChat();
    c().appendAnswer("Which database?", contextAt(0.1), std::nullopt, "", "");
    const QList<AssistClarificationOption> options = {
        {"orders (db1)", "/pg orders"}, {"metrics", "metrics"}, {"logs", "logs"}};
    // Queued before the options are shown, because the alert is put up during that call; its
    // answer takes effect in settle().
    dialogs.answerNextAlert("orders (db1)");
    c().showClarificationOptions(options);
    EXPECT_EQ(c().clarificationChoicesForTesting(), options);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].sheet);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Which one?");
    EXPECT_EQ(dialogs.asked[0].alert.buttonTitles(),
              (QStringList{"orders (db1)", "metrics", "logs", "Cancel"}));
    settle();
    // The value, not the label, is asked; a value that looks like a command is still a question.
    EXPECT_EQ(owner->callsStartingWith("ask: "),
              (QStringList{"ask: Why is the queue slow?", "ask: /pg orders"}));
    EXPECT_TRUE(owner->callsStartingWith("command").isEmpty());
}

TEST_F(AssistWindowQuestion, ClarificationValueThatLooksLikeACommandIsAsked) {
    askInChat();
    c().appendAnswer("Which?", contextAt(0.1), std::nullopt, "", "");
    // Three options still get a button each; with four, the sheet has one list and two buttons.
    // The first value has spaces around it to show that it is trimmed before it is asked.
    const QList<AssistClarificationOption> options = {
        {"Clear", "  /clear  "}, {"b", "b"}, {"c", "c"}, {"d", "d"}};
    c().showClarificationOptions(options);
    ASSERT_EQ(window->choiceSheets.size(), 1);
    const RecordingAssistWindow::ChoiceSheet& sheet = window->choiceSheets[0];
    EXPECT_EQ(sheet.alert.buttonTitles(), (QStringList{"Search this", "Cancel"}));
    EXPECT_EQ(sheet.choices, (QStringList{"Clear", "b", "c", "d"}));
    // Button 0 is "Search this" and row 0 is "Clear", so the value "  /clear  " is sent, as the
    // question "/clear".
    sheet.done(0, 0);
    EXPECT_TRUE(owner->calls.contains("ask: /clear"));
    EXPECT_TRUE(owner->callsStartingWith("command").isEmpty());
}

TEST_F(AssistWindowQuestion, ClarificationCancelledReturnsToTheComposer) {
    askInChat();
    c().appendAnswer("Which?", contextAt(0.1), std::nullopt, "", "");
    const QList<AssistClarificationOption> four = {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}};
    struct Case {
        const char* name;
        ui::AlertAnswer answer;
        int chosen;
    };
    // Button 0 accepts and 1 cancels; the valid rows are 0 to 3, so -1 means none and 4 lies just
    // past the end. The last case has a valid row but no button, and the missing button decides.
    for (const Case& k : {Case{"Cancel", 1, 0}, Case{"no selection", 0, -1}, Case{"out of range", 0, 4},
                          Case{"sheet gone", ui::noButton, 0}}) {
        SCOPED_TRACE(k.name);
        window->calls.clear();
        c().showClarificationOptions(four);
        ASSERT_FALSE(window->choiceSheets.isEmpty());
        window->choiceSheets.last().done(k.answer, k.chosen);
        EXPECT_EQ(window->calls, QStringList{"focus"});
    }
    dialogs.answerNextAlert("Cancel");
    window->calls.clear();
    c().showClarificationOptions({{"a", "a"}});
    settle();
    EXPECT_EQ(window->calls, QStringList{"focus"});
    // The one question counted is the one askInChat sent itself.
    EXPECT_EQ(owner->callsStartingWith("ask: ").size(), 1);
}

TEST_F(AssistWindowQuestion, ClarificationChosenWhileBusyOrOutsideAChatSendsNothing) {
    askInChat();
    c().showClarificationOptions({{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}});
    ASSERT_FALSE(window->choiceSheets.isEmpty());
    // Row 1 is a valid choice in both calls, so what refuses it is the state: first the running
    // question, then the sanitized text, which has replaced the chat.
    window->choiceSheets.last().done(0, 1);  // a question still runs
    c().showSanitized("x", {});
    c().showClarificationOptions({{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}});
    window->choiceSheets.last().done(0, 1);
    EXPECT_EQ(owner->callsStartingWith("ask: ").size(), 1);
}

TEST_F(AssistWindowQuestion, ClarificationWithoutOptionsShowsNothing) {
    c().showChat("llama3", false, false);
    c().showClarificationOptions({});
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_TRUE(window->choiceSheets.isEmpty());
    EXPECT_TRUE(c().clarificationChoicesForTesting().isEmpty());
}

// --- Clearing, restoring, chips ----------------------------------------------------------------------

TEST_F(AssistWindowQuestion, ClearedQuestionsStartAgain) {
    askInChat();
    // At 0.8 the context meter is showing, so the clearing below has something to hide.
    c().appendAnswer("Because.", contextAt(0.8), std::nullopt, "", "");
    c().setCustomTitle("Incident");
    c().conversationCleared("Selection summary.");
    EXPECT_EQ(window->shownTitle, "Ask Quenmar");
    EXPECT_EQ(c().latestContext(), std::nullopt);
    EXPECT_EQ(window->outline(), (QStringList{"quenmar:Selection summary.", "note:" + texts::clearedNote}));
    EXPECT_FALSE(window->controls.contextShown);
    EXPECT_EQ(window->controls.status, "");
    // An empty summary adds no blank message, and the summary of the first clearing does not
    // survive the second.
    c().conversationCleared("");
    EXPECT_EQ(window->outline(), QStringList{"note:" + texts::clearedNote});
}

TEST_F(AssistWindowQuestion, RestoreDropsReopenNotesAndRebuildsActivities) {
    c().showChat("llama3", false, false);
    SavedActivity saved;
    saved.source = "orders";
    saved.queries = {query("ran", QString("select 1"))};
    saved.reasoning = "because";
    saved.state = "Complete";
    saved.showsReasoning = true;
    // Of these 13 entries 8 remain. Dropped are the two notes about reopening, the activity
    // without saved data, the blank evidence and the unknown kind "picture". A bare "Reopened" is
    // kept, so the match is not on that word alone. An unknown role becomes a note, and a missing
    // role and text give an empty note.
    const QList<SavedTranscriptEntry> entries = {
        {"message", "note", "Reopened from History.", {}},
        {"message", "note", "Reopened", {}},
        {"message", "you", "Why?", {}},
        {"activity", {}, {}, saved},
        {"activity", {}, {}, {}},
        {"message", "quenmar", "Because.", {}},
        {"evidence", {}, " F1 lock ", {}},
        {"evidence", {}, "  ", {}},
        {"message", "output", "rows: 3", {}},
        {"message", "narrator", "Odd role", {}},
        {"message", {}, std::nullopt, {}},
        {"picture", {}, "x", {}},
        {"message", "note", "This conversation used a.txt. Add it again to go on asking about it.", {}},
    };
    c().restoreTranscript(entries);
    EXPECT_EQ(window->outline(),
              (QStringList{"note:Reopened", "you:Why?", "activity", "quenmar:Because.", "evidence:F1 lock",
                           "output:rows: 3", "note:Odd role", "note:"}));
    const RecordingAssistWindow::Item* activity = window->last(Kind::activity);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->source, "orders");
    EXPECT_EQ(activity->activity, saved.activity());
    EXPECT_TRUE(activity->showingReasoning);
    // The saved activity is filled in with a single refresh.
    EXPECT_EQ(activity->refreshes, 1);
    EXPECT_EQ(c().currentActivity(), std::nullopt);
    EXPECT_TRUE(c().hasContent);
}

TEST_F(AssistWindowQuestion, ChipsFromTheAttachedSources) {
    c().showChat("llama3", false, false);
    AssistSourceStatus pg;
    pg.command = "pg";
    pg.title = "Orders (Postgres)";
    pg.tooltip = "db1";
    AssistSourceStatus es;
    es.command = "es";
    es.title = "Search";
    es.tooltip = "es1";
    // Two connections of different systems share the name "orders", so anything looked up by name
    // alone has to settle on one of them.
    c().setChips({{"pg", "orders"}, {"es", "orders"}}, {"handbook"}, "llama3", {"a.txt"}, {"a.txt"},
                 {{"pg", pg}, {"es", es}});
    const AssistChipState& state = c().chipState();
    EXPECT_EQ(state.attached, (QStringList{"orders", "orders", "handbook"}));
    EXPECT_EQ(state.systemCommand, "pg");
    // The first source of a repeated name gives its title.
    EXPECT_EQ(state.titles.value("orders"), "Orders (Postgres)");
    EXPECT_EQ(state.tooltips.value("orders"), "db1");
    EXPECT_EQ(c().attachedSources().size(), 2);
    const AssistChipsLook& look = window->controls.chips;
    EXPECT_EQ(look.systemCommand, "pg");
    // Three sources are attached, counting the repeated name twice and the handbook once: the
    // first gives the title and the other two make "+2".
    EXPECT_EQ(look.systemTitle, "Orders (Postgres) +2");
    EXPECT_TRUE(look.systemAccented);
    EXPECT_EQ(look.model, "llama3");
    EXPECT_EQ(look.filesTitle, "Attached: a.txt");
    EXPECT_TRUE(look.filesAccented);

    c().setChips({}, {"handbook", "runbook"}, "llama3", {}, {}, {});
    // Without a connected system, attached documents are enough to give the chip a command of its
    // own.
    EXPECT_EQ(c().chipState().systemCommand, "knowledge");
    EXPECT_EQ(c().chipState().attached, (QStringList{"handbook", "runbook"}));
    c().setChips({}, {}, "", {}, {}, {});
    EXPECT_EQ(c().chipState().systemCommand, std::nullopt);
    EXPECT_EQ(window->controls.chips.systemTitle, "Nothing attached");
    EXPECT_FALSE(window->controls.chips.systemAccented);
}

// --- Context meter -----------------------------------------------------------------------------------

TEST_F(AssistWindowQuestion, ContextMeter) {
    c().showChat("llama3", false, false);
    struct Case {
        const char* name;
        AssistContext context;
        std::optional<double> ring;
        bool meter;
        double value;
    };
    AssistContext unknown = contextAt(0.9);
    unknown.windowKnown = false;
    // NaN is not equal even to itself, so this case stays out of the table, whose loop compares
    // the stored context with the one passed in.
    AssistContext notANumber = contextAt(0.9);
    notANumber.fraction = std::numeric_limits<double>::quiet_NaN();
    // The ring shows any known fraction unchanged, even 1.3. The meter starts at half and stops at
    // 100, so 0.49 has a ring but no meter. The value 0 in the rows without a meter is not
    // checked.
    const Case cases[] = {
        {"window unknown", unknown, std::nullopt, false, 0},
        {"just under half", contextAt(0.49), 0.49, false, 0},
        {"half", contextAt(0.5), 0.5, true, 50},
        {"62 %", contextAt(0.62), 0.62, true, 62},
        {"over full", contextAt(1.3), 1.3, true, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c().updateContext(k.context);
        EXPECT_EQ(c().latestContext(), k.context);
        EXPECT_EQ(window->controls.chips.ringFraction, k.ring);
        EXPECT_EQ(window->controls.contextShown, k.meter);
        if (k.meter) {
            EXPECT_EQ(window->controls.meterValue, k.value);
        }
    }
    // Still the text of the table's last row, so that row must stay last. The words give the true
    // 130 percent while the bar is capped at 100.
    EXPECT_EQ(window->controls.contextText, "Context 130% used. 12,345 tokens left.");

    c().updateContext(notANumber);
    EXPECT_FALSE(window->controls.contextShown);

    AssistContext described = contextAt(0.7);
    c().updateContext(described);
    EXPECT_TRUE(window->controls.contextToolTip.has_value());
    // Without the window's size the tooltip must go away, and not keep the text of the update
    // before.
    described.window.reset();
    c().updateContext(described);
    EXPECT_EQ(window->controls.contextToolTip, std::nullopt);

    // Outside a chat the ring is hidden, and a new chat forgets the fraction.
    AssistResult translation;
    translation.task = AssistTask::translate;
    c().showResult(translation, false);
    EXPECT_EQ(window->controls.chips.ringFraction, std::nullopt);
    c().showChat("llama3", false, false);
    // This reads the state behind the chips, where the check before read what is drawn, so hiding
    // the ring and forgetting the fraction are told apart.
    EXPECT_EQ(c().chipState().contextFraction, std::nullopt);
}

// --- What the user sends -----------------------------------------------------------------------------

TEST_F(AssistWindowQuestion, SubmitTakesTrimmedQuestionsInAChatOnly) {
    c().submit("  Why?  ");  // not a chat yet
    c().showChat("llama3", false, false);
    c().submit(" \n\t ");
    c().submit("\n  Why?  \n");
    // Refused, not queued. The same goes for the text sent before the chat opened and for the
    // blank one, so four calls give a single question.
    c().submit("And now?");  // a question runs
    EXPECT_EQ(owner->callsStartingWith("ask: "), QStringList{"ask: Why?"});
    // The question dismisses the suggestions, and so does the composer disabled while it runs.
    EXPECT_EQ(window->count("dismiss"), 2);
}

}  // namespace
}  // namespace assist_window_conversation_test
}  // namespace quenmar::test
