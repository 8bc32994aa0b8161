// The real window controller behind the conversations' window port: what the window does reaches the
// handler slots the owners fill, and the port's operations reach the window.

#include "app/assist/AssistWindowAdapter.h"

#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/assistwindow/RecordingAssistWindow.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::RecordingAssistWindow;

// Puts an adapter over a real controller whose window only records, so a test can act from either
// side and look at the other.
class AssistWindowAdapterTest : public ::testing::Test {
protected:
    AssistWindowAdapterTest() {
        auto recording = std::make_unique<RecordingAssistWindow>();
        // The pointer is taken before the window is moved into the controller, which owns it from
        // then on. It is valid only as long as port lives.
        window = recording.get();
        port = std::make_unique<AssistWindowAdapter>(std::make_unique<AssistWindowController>(
            std::move(recording), AssistWindowController::Services{defaults, dialogs}));
    }

    // Members are destroyed in reverse order, so with these two declared first the port and its
    // controller go while preferences and dialogs still exist.
    test::FakePreferences defaults;
    test::FakeDialogs dialogs;
    RecordingAssistWindow* window = nullptr;
    std::unique_ptr<AssistWindowAdapter> port;
    QStringList calls;
};

// Uses the controller once with empty slots and again after they are filled. The slots have to be
// looked up at each call, since the controller was built before any of them was set.
TEST_F(AssistWindowAdapterTest, TheWindowsActionsReachTheSlotsFilledLater) {
    AssistWindowController& controller = port->controller();
    // Nobody listens yet: nothing happens, and the closes are not taken over.
    controller.showChat("llama3", false, false);
    controller.submit("Early?");
    EXPECT_TRUE(controller.windowShouldClose(true));
    EXPECT_TRUE(controller.windowShouldClose(false));
    EXPECT_FALSE(controller.historyAvailable());
    EXPECT_EQ(controller.sidebarFrameProvider(), std::nullopt);

    AssistWindowHandlers& h = port->handlers;
    h.askHandler = [&](const QString& q) { calls << "ask " + q; };
    h.commandHandler = [&](const QString& c) { calls << "command " + c; };
    h.sessionEndedHandler = [&] { calls << "ended"; };
    h.sidebarChanged = [&] { calls << "sidebar"; };
    h.becameKeyHandler = [&] { calls << "key"; };
    h.newTabHandler = [&] { calls << "newTab"; };
    // A handler returns true when it has taken the close over, and the window must then not close
    // itself. So windowShouldClose(true), which asks this one, gives false, while the tab
    // handler's false lets the close go ahead.
    h.closeWindowHandler = [&] { return true; };
    h.closeTabHandler = [&] { return false; };
    h.historyAvailable = [] { return true; };
    h.addFilesHandler = [&](const QStringList& paths) { calls << "files " + paths.join(','); };
    h.sidebarFrameProvider = [] { return std::optional<QRect>(QRect(1, 2, 3, 4)); };

    // The question arrives trimmed, as "Why?". Text that starts with a slash goes to the command
    // slot instead, with its slash.
    controller.submit("  Why?  ");
    controller.submit("/help");
    controller.windowDidBecomeKey();
    controller.newWindowForTab();
    EXPECT_FALSE(controller.windowShouldClose(true));
    EXPECT_TRUE(controller.windowShouldClose(false));
    EXPECT_TRUE(controller.historyAvailable());
    EXPECT_EQ(controller.sidebarFrameProvider(), QRect(1, 2, 3, 4));
    // The window hands over URLs, but the slot gets plain local paths, with the blank in the first
    // name kept.
    controller.addFilesHandler({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.txt")});
    port->setCustomTitle("Renamed");
    controller.closeOrCancel();
    // "Early?" is missing from the list: a question submitted before the slot was filled is not
    // delivered later. The rename and the close account for the last two entries.
    EXPECT_EQ(calls, (QStringList{"ask Why?", "command /help", "key", "newTab",
                                  "files /tmp/a b.txt,/tmp/c.txt", "sidebar", "ended"}));
}

TEST_F(AssistWindowAdapterTest, TheOperationsReachTheWindow) {
    port->showChat("llama3", false, true, {});
    port->appendBubble(MessageRole::you, "Q");
    port->appendBubble(MessageRole::quenmar, "A");
    port->appendBubble(MessageRole::output, "rows");
    port->appendBubble(MessageRole::note, "Reopened.", true);
    // The first two outline entries are there before any bubble and are skipped.
    EXPECT_EQ(window->outline().mid(2), (QStringList{"you:Q", "quenmar:A", "output:rows", "note:Reopened."}));
    EXPECT_TRUE(port->controller().transcript().last().reopenNote);
    EXPECT_TRUE(port->hasContent());

    port->setTabbed(true);
    port->setAutomaticTitle("From a question");
    EXPECT_EQ(window->shownTitle, "From a question");
    EXPECT_TRUE(port->tabbed());
    port->setStandalone(true);
    EXPECT_TRUE(port->standalone());
    port->setFirstQuestion("First");
    EXPECT_EQ(port->firstQuestion(), "First");
    port->setSendBlockedReason("Wait.");
    EXPECT_EQ(port->sendBlockedReason(), "Wait.");
    // The send button is dimmed as long as there is a reason not to send.
    EXPECT_EQ(window->controls.sendAlpha, 0.45);
    // Set on the window itself, behind the adapter's back, to show that the text and the detail
    // below are read from it when asked for.
    window->composer = "typed";
    EXPECT_EQ(port->composerText(), "typed");
    window->detailWord = "brief";
    EXPECT_EQ(port->selectedDetail(), AnswerDetail::brief);
    // A window that does not exist yet is not being looked at.
    EXPECT_FALSE(port->presence().userIsLooking());

    // The answer has to be in place before the alert is presented.
    dialogs.answerNextAlert("OK");
    port->presentBlockedSend("Two questions are running.");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Two questions are running.");
    QCoreApplication::processEvents();
}

// What the keeper saves is what a reopened window shows again: a question's bubble, its activity with the
// statements, the answer, its evidence and note; reopen notes and the running draft are not kept.
TEST_F(AssistWindowAdapterTest, TheTranscriptRecordComesBackThroughARestore) {
    port->showChat("llama3", false, true, {});
    port->appendBubble(MessageRole::note, "Reopened from History.", true);
    port->showAsking("Why is the queue slow?", "orders", [] {});
    AssistDatabaseQuery statement;
    statement.status = "ran";
    statement.sql = "select count(*) from orders";
    port->showDatabaseQueries({statement}, "orders");
    port->appendAnswer("One lock.", AssistContext{}, "Checked against orders.", "", "F1 lock wait 40%");
    port->appendBubble(MessageRole::output, "rows: 3");

    const QList<SavedTranscriptEntry> record = port->transcriptRecord();
    // Flattens each entry to kind:role:text with absent parts left empty, which is why an activity
    // reads "activity::".
    QStringList kinds;
    for (const SavedTranscriptEntry& entry : record)
        kinds << entry.kind + ":" + entry.role.value_or("") + ":" + entry.text.value_or("");
    const QStringList shown = kinds.filter("you:");
    ASSERT_EQ(shown, QStringList{"message:you:Why is the queue slow?"});
    EXPECT_TRUE(kinds.filter("Reopened").isEmpty());
    // The comparison starts at the question, so entries the window shows before it do not matter.
    const qsizetype asked = kinds.indexOf(shown[0]);
    // One appendAnswer call gives three entries in the order answer, evidence, note, although the
    // note is passed before the evidence.
    EXPECT_EQ(kinds.mid(asked),
              (QStringList{"message:you:Why is the queue slow?", "activity::", "message:quenmar:One lock.",
                           "evidence::F1 lock wait 40%", "message:note:Checked against orders.",
                           "message:output:rows: 3"}));
    // The activity directly follows its question, hence asked + 1. The assertion comes first
    // because the next lines look inside the optional.
    ASSERT_TRUE(record[asked + 1].activity);
    EXPECT_EQ(record[asked + 1].activity->source, "orders");
    ASSERT_EQ(record[asked + 1].activity->queries.size(), 1);

    // A question running: its draft stays out of the record.
    port->showAsking("And now?", "orders", [] {});
    AssistProgress draft;
    draft.status = "answer-draft";
    draft.text = "Half an answ";
    port->showStep(draft);
    // Makes sure the draft is really on show; otherwise its absence from the record would prove
    // nothing.
    ASSERT_EQ(port->controller().transcript().last().kind,
              AssistWindowController::TranscriptEntry::Kind::draft);
    const QList<SavedTranscriptEntry> running = port->transcriptRecord();
    // A running question may add entries at the end, but must leave those already recorded as they
    // were.
    EXPECT_EQ(running.mid(0, record.size()), record);
    for (const SavedTranscriptEntry& entry : running) EXPECT_NE(entry.text, "Half an answ");

    // A second adapter with a window of its own starts without the transcript, so what it records
    // afterwards can only come from the restore.
    AssistWindowAdapter again(std::make_unique<AssistWindowController>(
        std::make_unique<RecordingAssistWindow>(), AssistWindowController::Services{defaults, dialogs}));
    again.showChat("llama3", false, true, {});
    again.restoreTranscript(record);
    // Saving what was restored must give the same record again, or a conversation would change a
    // little each time it is reopened.
    EXPECT_EQ(again.transcriptRecord(), record);
    // The second question is still running at this point, so the window is closed before the
    // fixture is taken down.
    port->closeOrCancel();
}

}  // namespace
}  // namespace quenmar
