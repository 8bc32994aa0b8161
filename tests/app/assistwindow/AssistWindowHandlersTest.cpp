// The window controller as its owners use it: what the window does reaches the handlers the owners
// install, at the moment it happens, and the owners' operations reach the window.

#include "app/assistwindow/AssistWindowController.h"

#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/assistwindow/RecordingAssistWindow.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::RecordingAssistWindow;

// Runs a real controller over a recording window and checks traffic in both directions: the
// handlers set on the controller are called when something happens, and calls on the controller
// show up in the recording's fields. The recording belongs to the controller, so the raw window
// pointer is good only as long as c lives. The last test takes a record from one controller,
// restores it into a second one with its own window, and expects the same record back.
class AssistWindowHandlersTest : public ::testing::Test {
protected:
    AssistWindowHandlersTest() {
        auto recording = std::make_unique<RecordingAssistWindow>();
        // Taken before the move below, which leaves recording empty.
        window = recording.get();
        // Only preferences and dialogs are given; the other services keep their defaults.
        c = std::make_unique<AssistWindowController>(std::move(recording),
                                                     AssistWindowController::Services{defaults, dialogs});
    }

    // Declared before c, so that both fakes outlive the controller built on them.
    test::FakePreferences defaults;
    test::FakeDialogs dialogs;
    RecordingAssistWindow* window = nullptr;
    std::unique_ptr<AssistWindowController> c;
    // Filled by the handlers as they fire, so one comparison checks both what arrived and in which
    // order.
    QStringList calls;
};

TEST_F(AssistWindowHandlersTest, TheWindowsActionsReachTheHandlersInstalledLater) {
    AssistWindowController& controller = *c;
    // Nobody listens yet: nothing happens, and the closes are not taken over.
    controller.showChat("llama3", false, false);
    // The list compared at the end has no "ask Early?": a question asked before a handler is set
    // is dropped, not delivered later.
    controller.submit("Early?");
    EXPECT_TRUE(controller.windowShouldClose(true));
    EXPECT_TRUE(controller.windowShouldClose(false));
    // historyAvailable can be called unset and answers false, while sidebarFrameProvider starts
    // out empty and must be tested before a call.
    EXPECT_FALSE(controller.historyAvailable());
    EXPECT_FALSE(controller.sidebarFrameProvider);

    AssistWindowController& h = controller;
    h.askHandler = [&](const QString& q) { calls << "ask " + q; };
    h.commandHandler = [&](const QString& c) { calls << "command " + c; };
    h.sessionEndedHandler = [&] { calls << "ended"; };
    h.sidebarChanged = [&] { calls << "sidebar"; };
    h.becameKeyHandler = [&] { calls << "key"; };
    h.newTabHandler = [&] { calls << "newTab"; };
    // The two close handlers answer differently, so the two windowShouldClose results below must
    // differ too. Neither writes to calls.
    h.closeWindowHandler = [&] { return true; };
    h.closeTabHandler = [&] { return false; };
    h.historyAvailable = [] { return true; };
    // One call gives one entry, however many files it brings; a call for each file would give two
    // here.
    h.addFilesHandler = [&](const QList<QUrl>& files) {
        QStringList paths;
        for (const QUrl& file : files) paths << file.toLocalFile();
        calls << "files " + paths.join(',');
    };
    h.sidebarFrameProvider = [] { return std::optional<QRect>(QRect(1, 2, 3, 4)); };

    // The blanks around a question are gone when it arrives: "  Why?  " becomes "Why?". A leading
    // slash sends the text to commandHandler instead, with the slash kept.
    controller.submit("  Why?  ");
    controller.submit("/help");
    controller.windowDidBecomeKey();
    controller.newWindowForTab();
    EXPECT_FALSE(controller.windowShouldClose(true));
    EXPECT_TRUE(controller.windowShouldClose(false));
    EXPECT_TRUE(controller.historyAvailable());
    EXPECT_EQ(controller.sidebarFrameProvider(), QRect(1, 2, 3, 4));
    controller.addFilesHandler({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.txt")});
    // These two calls give the last entries, "sidebar" and "ended". No events are processed before
    // the comparison, so both must arrive within the calls.
    c->setCustomTitle("Renamed");
    controller.closeOrCancel();
    EXPECT_EQ(calls, (QStringList{"ask Why?", "command /help", "key", "newTab",
                                  "files /tmp/a b.txt,/tmp/c.txt", "sidebar", "ended"}));
}

TEST_F(AssistWindowHandlersTest, TheOperationsReachTheWindow) {
    c->showChat("llama3", false, true, {});
    c->appendBubble(MessageRole::you, "Q");
    c->appendBubble(MessageRole::quenmar, "A");
    c->appendBubble(MessageRole::output, "rows");
    c->appendBubble(MessageRole::note, "Reopened.", true);
    // showChat puts two entries of its own in front; mid(2) skips them.
    EXPECT_EQ(window->outline().mid(2), (QStringList{"you:Q", "quenmar:A", "output:rows", "note:Reopened."}));
    EXPECT_TRUE(c->transcript().last().reopenNote);
    EXPECT_TRUE(c->hasContent);

    c->setTabbed(true);
    c->setAutomaticTitle("From a question");
    EXPECT_EQ(window->shownTitle, "From a question");
    EXPECT_TRUE(c->tabbed());

    c->setFirstQuestion("First");
    EXPECT_EQ(c->firstQuestion(), "First");
    c->setSendBlockedReason("Wait.");
    EXPECT_EQ(c->sendBlockedReason(), "Wait.");
    // The reason is not just stored: it also reaches the window's controls.
    EXPECT_EQ(window->controls.sendAlpha, 0.45);
    window->composer = "typed";
    EXPECT_EQ(c->window().composerText(), "typed");
    window->detailWord = "brief";
    EXPECT_EQ(c->selectedDetail(), AnswerDetail::brief);
    // A window that does not exist yet is not being looked at.
    EXPECT_FALSE(c->presence().userIsLooking());

    // The answer must be waiting before the alert is asked.
    dialogs.answerNextAlert("OK");
    c->presentBlockedSend("Two questions are running.");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Two questions are running.");
    // Runs what the alert left queued while the fixture's objects still exist.
    QCoreApplication::processEvents();
}

// What the keeper saves is what a reopened window shows again: a question's bubble, its activity with the
// statements, the answer, its evidence and note; reopen notes and the running draft are not kept.
TEST_F(AssistWindowHandlersTest, TheTranscriptRecordComesBackThroughARestore) {
    c->showChat("llama3", false, true, {});
    c->appendBubble(MessageRole::note, "Reopened from History.", true);
    c->showAsking("Why is the queue slow?", "orders", [] {});
    AssistDatabaseQuery statement;
    statement.status = "ran";
    statement.sql = "select count(*) from orders";
    c->showDatabaseQueries({statement}, "orders");
    // One call makes three entries. The evidence lands before the note, although the note is
    // passed first.
    c->appendAnswer("One lock.", AssistContext{}, "Checked against orders.", "", "F1 lock wait 40%");
    c->appendBubble(MessageRole::output, "rows: 3");

    const QList<SavedTranscriptEntry> record = c->transcriptRecord();
    QStringList kinds;
    for (const SavedTranscriptEntry& entry : record)
        kinds << entry.kind + ":" + entry.role.value_or("") + ":" + entry.text.value_or("");
    // The question's place is looked up, so entries that come before it do not shift the
    // comparison.
    const QStringList shown = kinds.filter("you:");
    ASSERT_EQ(shown, QStringList{"message:you:Why is the queue slow?"});
    EXPECT_TRUE(kinds.filter("Reopened").isEmpty());
    const qsizetype asked = kinds.indexOf(shown[0]);
    EXPECT_EQ(kinds.mid(asked),
              (QStringList{"message:you:Why is the queue slow?", "activity::", "message:quenmar:One lock.",
                           "evidence::F1 lock wait 40%", "message:note:Checked against orders.",
                           "message:output:rows: 3"}));
    // Checked first because the next lines look inside the optional.
    ASSERT_TRUE(record[asked + 1].activity);
    EXPECT_EQ(record[asked + 1].activity->source, "orders");
    ASSERT_EQ(record[asked + 1].activity->queries.size(), 1);

    // A question running: its draft stays out of the record.
    c->showAsking("And now?", "orders", [] {});
    AssistProgress draft;
    draft.status = "answer-draft";
    draft.text = "Half an answ";
    c->showStep(draft);
    // Without a draft in the transcript, its absence from the record would prove nothing.
    ASSERT_EQ(c->transcript().last().kind, AssistWindowController::TranscriptEntry::Kind::draft);
    const QList<SavedTranscriptEntry> running = c->transcriptRecord();
    // The new question may add entries at the end, but the earlier ones must stay as they were.
    EXPECT_EQ(running.mid(0, record.size()), record);
    for (const SavedTranscriptEntry& entry : running) EXPECT_NE(entry.text, "Half an answ");

    AssistWindowController again(std::make_unique<RecordingAssistWindow>(),
                                 AssistWindowController::Services{defaults, dialogs});
    again.showChat("llama3", false, true, {});
    again.restoreTranscript(record);
    // Equal records also mean that the new chat's own opening entries add nothing.
    EXPECT_EQ(again.transcriptRecord(), record);
    // The second question is still running in c and is ended here.
    c->closeOrCancel();
}

}  // namespace
}  // namespace quenmar
