#include "AssistFixture.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "selection/WriteOutcome.h"

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

AssistResult resultOf(AssistTask task, const QString& text) {
    AssistResult result;
    result.task = task;
    result.text = text;
    return result;
}

class SelectionTasksTest : public AssistFixture {
protected:
    SelectionTasksTest() {
        workspace.addApplication({77, QString("org.example.Notes"), QString("Notes")});
        workspace.addApplication({5, QString("org.example.Other"), QString("Other")});
        workspace.frontmost = 77;
        mainSettings->current.allowClipboardFallback = false;
    }
    // Starts a task from the status menu over this selection; returns its conversation.
    std::shared_ptr<AssistConversation> run(const QString& word, std::shared_ptr<FakeSelection> selection) {
        capture->next = std::shared_ptr<AssistSelection>(selection);
        controller->runAssistTask(word);
        return conversations->active();
    }
    // "Hola" translated to "Hello", its source program kept from the front (another one stays there) and its
    // next write refused with `refusal`.
    std::shared_ptr<AssistConversation> translatedWithTheSourceBehind(
        std::shared_ptr<FakeSelection> selection, const BridgeError& refusal) {
        const auto conversation = run("translate", selection);
        runnerOf(*conversation).finishTask(resultOf(AssistTask::translate, "Hello"));
        settle();
        workspace.activateBringsToFront = false;
        workspace.frontmost = 5;
        selection->refusal = refusal;
        return conversation;
    }
    // The last thing the active conversation's window shows.
    QString lastShown() { return viewOf(*conversations->active()).outline().last(); }
    // The active window shows a chat just opened: its introduction and nothing asked or answered.
    bool showsNewChat() {
        const auto active = conversations->active();
        const QStringList shown = viewOf(*active).outline();
        return windowOf(*active).conversational() && shown.filter("you:").isEmpty() &&
               shown.filter("quenmar:").isEmpty() && notesOf(*active).size() == 1;
    }
};

TEST_F(SelectionTasksTest, AnUnknownWordDoesNothing) {
    controller->runAssistTask("summarise");
    EXPECT_TRUE(capture->captures.empty());
    EXPECT_EQ(host.notices, 0);
}

TEST_F(SelectionTasksTest, ExplainRunsOnTheSelectionAndBecomesAChat) {
    mainSettings->current.sendsSurroundingText = true;
    const auto conversation = run("explain", selectionOf("SELECT 1", "before", "after!"));
    ASSERT_EQ(capture->captures.size(), 1u);
    EXPECT_TRUE(capture->captures[0].orChat);
    EXPECT_EQ(capture->captures[0].before, 500);
    EXPECT_FALSE(capture->captures[0].allowFallback);
    EXPECT_EQ(host.target->processIdentifier, 77);
    FakeChatRuns& runner = runnerOf(*conversation);
    ASSERT_EQ(runner.tasks.size(), 1u);
    EXPECT_EQ(runner.tasks[0].request, (AssistRequest{"SELECT 1", "before", "after!"}));
    EXPECT_TRUE(windowOf(*conversation).isProcessing());
    EXPECT_EQ(windowOf(*conversation).controls().status,
              AssistWindowTexts::runningStatus(AssistTask::explain));
    EXPECT_TRUE(conversation->isOpen);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "assist.start");
    EXPECT_EQ(events[0].second, (DiagnosticLog::Fields{{"chars", 8}, {"context", 12}}));

    runner.finishTask(resultOf(AssistTask::explain, "It selects one."));
    settle();
    ASSERT_TRUE(conversation->session);
    EXPECT_EQ(conversation->session->openingAnswer, "It selects one.");
    EXPECT_TRUE(conversation->regenerable);
    EXPECT_FALSE(windowOf(*conversation).isProcessing());
    EXPECT_EQ(viewOf(*conversation).outline().filter("quenmar:"), QStringList{"quenmar:It selects one."});
    EXPECT_EQ(host.catalogueReloads, 1);
    EXPECT_FALSE(conversations->isRunning(*conversation));
}

TEST_F(SelectionTasksTest, HalvesOfSurrogatePairsInTheSelectionBecomeReplacementCharacters) {
    mainSettings->current.sendsSurroundingText = true;
    const QChar high(0xD800);
    const QChar low(0xDC00);
    const QChar replaced(QChar::ReplacementCharacter);
    const auto conversation =
        run("explain", selectionOf(QString("a") + high, QString(low) + "b", QString("c") + high + low));
    FakeChatRuns& runner = runnerOf(*conversation);
    ASSERT_EQ(runner.tasks.size(), 1u);
    EXPECT_EQ(runner.tasks[0].request,
              (AssistRequest{QString("a") + replaced, QString(replaced) + "b", QString("c") + high + low}));
    runner.finishTask(resultOf(AssistTask::explain, "A letter."));
    settle();
    ASSERT_TRUE(conversation->session);
    EXPECT_EQ(conversation->session->selectedText, QString("a") + replaced);
}

TEST_F(SelectionTasksTest, WithoutSurroundingTextTheContextIsEmpty) {
    const auto conversation = run("draft-reply", selectionOf("Hi", "before", "after"));
    EXPECT_EQ(runnerOf(*conversation).tasks[0].request, (AssistRequest{"Hi", "", ""}));
    EXPECT_EQ(events[0].second, (DiagnosticLog::Fields{{"chars", 2}, {"context", 0}}));
}

TEST_F(SelectionTasksTest, CaptureFailures) {
    // Nothing selected, or nothing focused at all (an empty desktop): Explain / Ask opens the chat.
    for (const BridgeError& nothing :
         {BridgeError::noTextSelected(), BridgeError::focusedApplicationUnavailable(-25212)}) {
        capture->next = nothing;
        controller->runAssistTask("explain");
        EXPECT_TRUE(conversations->active()->isOpen);
        EXPECT_TRUE(showsNewChat());
        EXPECT_EQ(windowOf(*conversations->active()).controls().statusTone, ui::Tone::secondary);
    }

    // A selection that could not be read: the chat opens all the same and says why, once.
    capture->next = BridgeError::clipboardFallbackDisabled();
    controller->runAssistTask("explain");
    EXPECT_TRUE(showsNewChat());
    const AssistWindowControls& chat = windowOf(*conversations->active()).controls();
    EXPECT_EQ(chat.status, BridgeError::clipboardFallbackDisabled().message());
    EXPECT_EQ(chat.statusTone, ui::Tone::red);

    // The other tasks refuse in a window of their own task, the refusal said once, no Replace beside it.
    for (const char* task : {"draft-reply", "translate"}) {
        SCOPED_TRACE(task);
        capture->next = BridgeError::noTextSelected();
        controller->runAssistTask(task);
        const auto refused = conversations->active();
        EXPECT_EQ(windowOf(*refused).automaticTitle(),
                  AssistWindowTexts::taskTitle(*fromRawValue<AssistTask>(QString(task))));
        EXPECT_EQ(windowOf(*refused).controls().status, "Select some text first.");
        EXPECT_EQ(viewOf(*refused).outline().filter("Select some text first."), QStringList{});
        EXPECT_FALSE(windowOf(*refused).controls().replaceShown);
        EXPECT_FALSE(windowOf(*refused).controls().languageRowShown);
    }

    host.consent = false;
    controller->runAssistTask("translate");
    EXPECT_EQ(capture->captures.size(), 5u);
}

TEST_F(SelectionTasksTest, ARefusalNeverLandsInAnotherTasksWindow) {
    // A translation is on show with Replace; then Draft a Reply cannot read its selection.
    const auto translated = run("translate", selectionOf("Hola"));
    runnerOf(*translated).finishTask(resultOf(AssistTask::translate, "Hello"));
    settle();
    ASSERT_TRUE(windowOf(*translated).controls().replaceShown);
    tabs = true;
    capture->next = BridgeError::clipboardFallbackDisabled();
    controller->runAssistTask("draft-reply");
    ASSERT_EQ(conversations->standaloneWindows.size(), 1u);
    const auto refused = conversations->standaloneWindows.front();
    EXPECT_TRUE(refused->isOpen);
    EXPECT_EQ(windowOf(*refused).automaticTitle(), "Suggested Reply");
    EXPECT_EQ(windowOf(*refused).controls().status, BridgeError::clipboardFallbackDisabled().message());
    EXPECT_FALSE(windowOf(*refused).controls().replaceShown);
    // The translation's window is as it was.
    EXPECT_EQ(windowOf(*translated).automaticTitle(), "Translation");
    EXPECT_EQ(viewOf(*translated).outline(), QStringList{"quenmar:Hello"});
}

TEST_F(SelectionTasksTest, TranslateThenReplaceOnTheThirdPoll) {
    const auto selection = selectionOf("Hola");
    const auto conversation = run("translate", selection);
    runnerOf(*conversation).finishTask(resultOf(AssistTask::translate, "Hello"));
    settle();
    EXPECT_FALSE(conversation->session);
    ASSERT_EQ(conversation->translationSelection, selection);

    workspace.activateBringsToFront = false;
    workspace.frontmost = 5;  // our own window stays in front for a while
    windowOf(*conversation).replaceHandler("Hello");
    EXPECT_EQ(selection->submits, 1);
    EXPECT_EQ(workspace.activations, QList<std::int32_t>{77});
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled.front().first, 40);
    for (int poll = 1; poll <= 2; ++poll) {
        auto step = std::move(scheduled.front().second);
        scheduled.pop_front();
        step();
        EXPECT_TRUE(selection->written.isEmpty()) << poll;
    }
    workspace.frontmost = 77;
    EXPECT_EQ(runScheduled(), 1);  // the third poll replaces
    EXPECT_EQ(selection->written, QStringList{"Hello"});
    EXPECT_EQ(windowOf(*conversation).controls().status, AssistWindowTexts::replacedStatus);
}

TEST_F(SelectionTasksTest, ReplaceIsTriedOnTheTwelfthPollWhateverIsInFront) {
    const auto selection = selectionOf("Hola");
    const auto conversation = translatedWithTheSourceBehind(selection, BridgeError::selectionChanged());
    windowOf(*conversation).replaceHandler("Hello");
    EXPECT_EQ(runScheduled(), 12);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].first, "replace.unapplied");
    EXPECT_EQ(events[1].second.size(), 4);
    EXPECT_EQ(events[1].second[0].first, "reason");
    // Said once, in the status line; Replace stays for the try it asks for, once the text is selected.
    EXPECT_EQ(windowOf(*conversation).controls().status,
              "The original selection changed while Quenmar was working, so your document was left "
              "untouched. Select the text and try again.");
    EXPECT_EQ(windowOf(*conversation).controls().statusTone, ui::Tone::red);
    EXPECT_EQ(lastShown(), "quenmar:Hello");
    EXPECT_TRUE(windowOf(*conversation).controls().replaceShown);
    EXPECT_TRUE(windowOf(*conversation).controls().replaceEnabled);

    selection->refusal.reset();
    workspace.frontmost = 77;
    windowOf(*conversation).replaceHandler("Hello");
    EXPECT_EQ(selection->written, QStringList{"Hello"});
    EXPECT_EQ(windowOf(*conversation).controls().status, AssistWindowTexts::replacedStatus);
}

// Replace says "Replaced" (and closes the window) only for a write its check saw in place. A write that
// went in but was not seen there is the rewrite panel's notice, in its tone, and never a second Replace
// over it; a refusal is a failure, with Replace kept while its message asks to select the text and try
// again. The translation stays to copy.
TEST_F(SelectionTasksTest, ReplaceTellsWhatTheWriteReallyDid) {
    using ui::Tone;
    const struct {
        const char* name;
        std::optional<BridgeError> refusal;
        WriteCheck check;
        QString status;  // the window's status line afterwards
        Tone tone;
        bool replaceAgain;
    } cases[] = {
        {"seen in place", std::nullopt, WriteCheck::seenInPlace, AssistWindowTexts::replacedStatus,
         Tone::secondary, false},
        {"taken only in part", std::nullopt, WriteCheck::unconfirmed,
         AssistWindowTexts::uncheckedStatus(writeSentence(WriteCheck::unconfirmed)), Tone::secondary, false},
        {"pasted where no text shows", std::nullopt, WriteCheck::noText,
         AssistWindowTexts::uncheckedStatus(writeSentence(WriteCheck::noText)), Tone::secondary, false},
        {"paste not taken", BridgeError::replacementNotApplied(), WriteCheck::pasteNotTaken,
         BridgeError::replacementNotApplied().message(), Tone::red, true},
        {"a terminal", BridgeError::terminalSelectionNotReplaceable(), WriteCheck::terminal,
         AssistWindowTexts::unwrittenStatus(writeSentence(WriteCheck::terminal)), Tone::red, false},
        {"Emacs", BridgeError::pastesBesideSelection(), WriteCheck::pastesBeside,
         AssistWindowTexts::unwrittenStatus(writeSentence(WriteCheck::pastesBeside)), Tone::red, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto selection = selectionOf("Hola");
        const auto conversation = run("translate", selection);
        runnerOf(*conversation).finishTask(resultOf(AssistTask::translate, "Hello"));
        settle();
        selection->refusal = c.refusal;
        selection->write = {ReplacementStrategy::keyboardClipboard, c.check, {}};
        windowOf(*conversation).replaceHandler("Hello");
        const bool failed = c.tone == Tone::red;
        // Said once: in the status line when it holds it whole (a notice always), else in a bubble with
        // the status line saying where.
        const bool whole = !failed || AssistWindowTexts::statusHoldsWhole(c.status);
        const AssistWindowControls& controls = windowOf(*conversation).controls();
        EXPECT_EQ(controls.status, whole ? c.status : AssistWindowTexts::failedReasonBelowStatus);
        EXPECT_EQ(controls.statusTone, c.tone);
        EXPECT_EQ(viewOf(*conversation).outline().count("quenmar:" + c.status), whole ? 0 : 1);
        EXPECT_TRUE(controls.copyEnabled);
        EXPECT_EQ(controls.replaceEnabled, c.replaceAgain);
        EXPECT_EQ(controls.replaceShown, c.check == WriteCheck::seenInPlace || !failed || c.replaceAgain);
        EXPECT_EQ(windowOf(*conversation).latestAnswer(), "Hello");
    }
}

// A person who went to another program while Replace waited for the source to come up: nothing was written,
// they are told so where the window stands (it does not come forward over the program they work in), and
// Replace stays for when they come back.
TEST_F(SelectionTasksTest, AReplaceThePersonMovedAwayFromWaitsForThemToComeBack) {
    const auto selection = selectionOf("Hola");
    const auto conversation = translatedWithTheSourceBehind(selection, BridgeError::movedOn());
    const int presented = viewOf(*conversation).count("present");
    windowOf(*conversation).replaceHandler("Hello");
    EXPECT_EQ(runScheduled(), 12);
    const QString message = BridgeError::movedOn().message();
    const bool whole = AssistWindowTexts::statusHoldsWhole(message);
    const AssistWindowControls& controls = windowOf(*conversation).controls();
    EXPECT_EQ(controls.status, whole ? message : AssistWindowTexts::failedReasonBelowStatus);
    EXPECT_EQ(viewOf(*conversation).outline().count("quenmar:" + message), whole ? 0 : 1);
    EXPECT_EQ(controls.statusTone, ui::Tone::red);
    EXPECT_TRUE(controls.replaceShown);
    EXPECT_TRUE(controls.replaceEnabled);
    EXPECT_EQ(viewOf(*conversation).count("present"), presented);
    EXPECT_EQ(windowOf(*conversation).latestAnswer(), "Hello");

    // Back in the window, Replace again.
    selection->refusal.reset();
    workspace.frontmost = 77;
    windowOf(*conversation).replaceHandler("Hello");
    EXPECT_EQ(selection->written, QStringList{"Hello"});
    EXPECT_EQ(windowOf(*conversation).controls().status, AssistWindowTexts::replacedStatus);
}

// A selection whose last paste the program had not taken yet; the test tells what became of it.
class LatePasteSelection final : public AssistSelection {
public:
    explicit LatePasteSelection(std::shared_ptr<FakeSelection> selection)
        : selection_(std::move(selection)) {}
    const AppSelectionDetails& details() const override { return selection_->details(); }
    void markSubmitted() override { selection_->markSubmitted(); }
    BridgeResult<void> replaceIfCurrent(const QString& text) override {
        return selection_->replaceIfCurrent(text);
    }
    ReplacementWrite lastWrite() const override {
        return {ReplacementStrategy::keyboardClipboard, WriteCheck::pasteNotYetTaken, {}};
    }
    void whenLatePasteOutcome(std::function<void(LatePaste)> handler) override {
        late.push_back(std::move(handler));
    }

    std::vector<std::function<void(LatePaste)>> late;

private:
    std::shared_ptr<FakeSelection> selection_;
};

// A Replace whose paste the program had not read yet is told in its window what became of it, where it
// stands and without coming forward: found in the document after all (in place, or beside the person's text),
// that, and Replace still withdrawn; read late but not found, a notice that the document may hold it, Replace
// still withdrawn; never read, nothing was written, and Replace is back for another try. A window that has
// moved on since is told nothing.
TEST_F(SelectionTasksTest, APasteNotTakenYetIsToldInTheWindowOnceItsOutcomeIsKnown) {
    using ui::Tone;
    using Found = LatePaste::Found;
    const LatePaste readLate{LatePaste::Ending::restored, true, Found::absent};
    const LatePaste neverRead{LatePaste::Ending::restored, false, Found::absent};
    const LatePaste pastedLate{LatePaste::Ending::restored, true, Found::inPlace};
    const LatePaste pastedBeside{LatePaste::Ending::restored, true, Found::beside};
    const QString retry = latePasteSentence(neverRead) + " Select the text and try again.";
    const struct {
        const char* name;
        LatePaste told;
        std::function<void(AssistWindowController&)> meanwhile;
        QString status;  // empty: the notice stays as it was
        Tone tone;
        bool replaceAgain;
    } cases[] = {
        {"pasted late", pastedLate, nullptr, latePasteSentence(pastedLate), Tone::secondary, false},
        {"pasted late beside the text", pastedBeside, nullptr, latePasteSentence(pastedBeside),
         Tone::secondary, false},
        {"read late", readLate, nullptr, AssistWindowTexts::uncheckedStatus(latePasteSentence(readLate)),
         Tone::secondary, false},
        {"never read", neverRead, nullptr, retry, Tone::red, true},
        {"the window closed",
         readLate,
         [](AssistWindowController& w) { w.closeOrCancel(); },
         {},
         Tone::secondary,
         false},
        {"another result shown",
         neverRead,
         [](AssistWindowController& w) { w.showResult(resultOf(AssistTask::translate, "Hi"), false); },
         {},
         Tone::secondary,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto selection = std::make_shared<LatePasteSelection>(selectionOf("Hola"));
        capture->next = std::shared_ptr<AssistSelection>(selection);
        controller->runAssistTask("translate");
        const auto conversation = conversations->active();
        runnerOf(*conversation).finishTask(resultOf(AssistTask::translate, "Hello"));
        settle();
        AssistWindowController& window = windowOf(*conversation);
        window.replaceHandler("Hello");
        const QString notice =
            AssistWindowTexts::uncheckedStatus(writeSentence(WriteCheck::pasteNotYetTaken));
        ASSERT_EQ(window.controls().status, notice);
        ASSERT_EQ(selection->late.size(), 1u);
        if (c.meanwhile) c.meanwhile(window);
        const AssistWindowControls before = window.controls();
        const int presented = viewOf(*conversation).count("present");

        selection->late.front()(c.told);
        settle();
        const AssistWindowControls& controls = window.controls();
        EXPECT_EQ(viewOf(*conversation).count("present"), presented);
        if (c.status.isEmpty()) {
            EXPECT_EQ(controls.status, before.status);
            EXPECT_EQ(controls.statusTone, before.statusTone);
            EXPECT_EQ(controls.replaceEnabled, before.replaceEnabled);
            continue;
        }
        // Said once, as a Replace's first outcome is.
        const bool whole = c.tone != Tone::red || AssistWindowTexts::statusHoldsWhole(c.status);
        EXPECT_EQ(controls.status, whole ? c.status : AssistWindowTexts::failedReasonBelowStatus);
        EXPECT_EQ(viewOf(*conversation).outline().count("quenmar:" + c.status), whole ? 0 : 1);
        EXPECT_EQ(controls.statusTone, c.tone);
        EXPECT_EQ(controls.replaceEnabled, c.replaceAgain);
        EXPECT_EQ(window.latestAnswer(), "Hello");
        window.closeOrCancel();
    }
}

TEST_F(SelectionTasksTest, ReplaceNeedsATranslationAndItsApplication) {
    const auto conversation = run("explain", selectionOf("x"));
    runnerOf(*conversation).finishTask(resultOf(AssistTask::explain, "y"));
    settle();
    windowOf(*conversation).replaceHandler("y");
    EXPECT_TRUE(workspace.activations.isEmpty());

    conversation->translationSelection = selectionOf("z");
    host.target.reset();
    windowOf(*conversation).replaceHandler("y");
    EXPECT_EQ(windowOf(*conversation).controls().status,
              "Quenmar no longer knows which application this text came from.");
    EXPECT_EQ(windowOf(*conversation).controls().statusTone, ui::Tone::red);
}

TEST_F(SelectionTasksTest, AnotherLanguageTranslatesAgainInTheSameConversation) {
    const auto selection = selectionOf("Hola");
    const auto conversation = run("translate", selection);
    runnerOf(*conversation).finishTask(resultOf(AssistTask::translate, "Hello"));
    settle();
    windowOf(*conversation).languageHandler(TranslationLanguage::spanish);
    ASSERT_EQ(runnerOf(*conversation).tasks.size(), 2u);
    EXPECT_EQ(runnerOf(*conversation).tasks[1].language, TranslationLanguage::spanish);
    EXPECT_EQ(runnerOf(*conversation).tasks[1].request.selectedText, "Hola");
}

TEST_F(SelectionTasksTest, RegenerateOnlyBeforeAFollowUp) {
    const auto conversation = run("explain", selectionOf("x"));
    FakeChatRuns& runner = runnerOf(*conversation);
    runner.finishTask(resultOf(AssistTask::explain, "short"));
    settle();
    windowOf(*conversation).regenerateHandler(AnswerDetail::detailed);
    ASSERT_EQ(runner.tasks.size(), 2u);
    EXPECT_EQ(runner.tasks[1].detail, AnswerDetail::detailed);
    EXPECT_FALSE(runner.tasks[1].language);
    runner.finishTask(resultOf(AssistTask::explain, "long"));
    settle();
    EXPECT_EQ(conversation->session->openingAnswer, "long");

    conversation->session->turns.append(AssistTurn{});
    windowOf(*conversation).regenerateHandler(AnswerDetail::brief);
    EXPECT_EQ(runner.tasks.size(), 2u);
}

TEST_F(SelectionTasksTest, WithTabsOnATaskGetsAStandaloneWindowThatIsNeverKept) {
    tabs = true;
    capture->next = std::shared_ptr<AssistSelection>(selectionOf("x"));
    controller->runAssistTask("explain");
    ASSERT_EQ(conversations->standaloneWindows.size(), 1u);
    const auto standalone = conversations->standaloneWindows.front();
    EXPECT_TRUE(standalone->isOpen);
    runnerOf(*standalone).finishTask(resultOf(AssistTask::explain, "y"));
    settle();
    EXPECT_TRUE(standalone->session);
    EXPECT_EQ(keeper->saves, 0);
    EXPECT_TRUE(notesOf(*standalone).contains(AssistWindowTexts::followUpNote(false)));
}

// Cancel on a running task ends the window's session; the cancelled result must not bring the window back.
TEST_F(SelectionTasksTest, TheCancelledResultOfAClosedWindowIsNotShown) {
    const auto conversation = run("explain", selectionOf("x"));
    FakeChatRuns& runner = runnerOf(*conversation);
    windowOf(*conversation).closeOrCancel();
    EXPECT_EQ(runner.claim.cancels, 1);
    EXPECT_FALSE(conversation->isOpen);
    runner.claim.failHeld(RewriteRunnerError::cancelled());
    settle();
    EXPECT_FALSE(viewOf(*conversation).isShown());
    EXPECT_NE(windowOf(*conversation).controls().statusTone, ui::Tone::red);
    EXPECT_FALSE(conversations->isRunning(*conversation));

    // The same for a regeneration.
    const auto again = run("explain", selectionOf("y"));
    FakeChatRuns& second = runnerOf(*again);
    second.finishTask(resultOf(AssistTask::explain, "z"));
    settle();
    windowOf(*again).regenerateHandler(AnswerDetail::brief);
    windowOf(*again).closeOrCancel();
    second.claim.failHeld(RewriteRunnerError::cancelled());
    settle();
    EXPECT_FALSE(viewOf(*again).isShown());
    EXPECT_NE(windowOf(*again).controls().statusTone, ui::Tone::red);
}

// With tabs off, Regenerate while the conversation's own follow-up runs is refused before anything changes.
TEST_F(SelectionTasksTest, RegenerateDuringTheConversationsOwnQuestionIsRefused) {
    const auto conversation = run("explain", selectionOf("x"));
    FakeChatRuns& runner = runnerOf(*conversation);
    runner.finishTask(resultOf(AssistTask::explain, "short"));
    settle();
    windowOf(*conversation).askHandler("why?");
    ASSERT_TRUE(conversations->isRunning(*conversation));
    const QStringList before = viewOf(*conversation).outline();
    const int applied = viewOf(*conversation).applied;
    windowOf(*conversation).regenerateHandler(AnswerDetail::detailed);
    EXPECT_EQ(host.notices, 1);
    EXPECT_EQ(viewOf(*conversation).outline(), before);
    EXPECT_EQ(viewOf(*conversation).applied, applied);
    EXPECT_TRUE(windowOf(*conversation).controls().stopEnabled);  // the question's Stop is still there
    EXPECT_TRUE(conversations->isRunning(*conversation));
    settle();
    EXPECT_TRUE(conversations->isRunning(*conversation));
}

TEST_F(SelectionTasksTest, WithTabsOffABusyRunnerShowsItsErrorOnRegenerate) {
    const auto conversation = run("explain", selectionOf("x"));
    FakeChatRuns& runner = runnerOf(*conversation);
    runner.finishTask(resultOf(AssistTask::explain, "short"));
    settle();
    runner.claim.busyElsewhere = true;
    windowOf(*conversation).regenerateHandler(AnswerDetail::detailed);
    settle();
    EXPECT_EQ(windowOf(*conversation).controls().status,
              "Another Quenmar request is already in progress. Please wait for it to finish.");
    EXPECT_EQ(windowOf(*conversation).controls().statusTone, ui::Tone::red);
}

}  // namespace
}  // namespace quenmar::testing
