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

class AssistWindowAdapterTest : public ::testing::Test {
protected:
    AssistWindowAdapterTest() {
        auto recording = std::make_unique<RecordingAssistWindow>();
        window = recording.get();
        port = std::make_unique<AssistWindowAdapter>(std::make_unique<AssistWindowController>(
            std::move(recording), AssistWindowController::Services{defaults, dialogs}));
    }

    test::FakePreferences defaults;
    test::FakeDialogs dialogs;
    RecordingAssistWindow* window = nullptr;
    std::unique_ptr<AssistWindowAdapter> port;
    QStringList calls;
};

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
    h.closeWindowHandler = [&] { return true; };
    h.closeTabHandler = [&] { return false; };
    h.historyAvailable = [] { return true; };
    h.addFilesHandler = [&](const QStringList& paths) { calls << "files " + paths.join(','); };
    h.sidebarFrameProvider = [] { return std::optional<QRect>(QRect(1, 2, 3, 4)); };

    controller.submit("  Why?  ");
    controller.submit("/help");
    controller.windowDidBecomeKey();
    controller.newWindowForTab();
    EXPECT_FALSE(controller.windowShouldClose(true));
    EXPECT_TRUE(controller.windowShouldClose(false));
    EXPECT_TRUE(controller.historyAvailable());
    EXPECT_EQ(controller.sidebarFrameProvider(), QRect(1, 2, 3, 4));
    controller.addFilesHandler({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.txt")});
    port->setCustomTitle("Renamed");
    controller.closeOrCancel();
    EXPECT_EQ(calls, (QStringList{"ask Why?", "command /help", "key", "newTab",
                                  "files /tmp/a b.txt,/tmp/c.txt", "sidebar", "ended"}));
}

TEST_F(AssistWindowAdapterTest, TheOperationsReachTheWindow) {
    port->showChat("llama3", false, true, {});
    port->appendBubble(AssistBubbleRole::you, "Q");
    port->appendBubble(AssistBubbleRole::quenmar, "A");
    port->appendBubble(AssistBubbleRole::output, "rows");
    port->appendBubble(AssistBubbleRole::note, "Reopened.", true);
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
    EXPECT_EQ(window->controls.sendAlpha, 0.45);
    window->composer = "typed";
    EXPECT_EQ(port->composerText(), "typed");
    window->detailWord = "brief";
    EXPECT_EQ(port->selectedDetail(), AnswerDetail::brief);
    // A window that does not exist yet is not being looked at.
    EXPECT_FALSE(port->presence().userIsLooking());

    dialogs.answerNextAlert("OK");
    port->presentBlockedSend("Two questions are running.");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Two questions are running.");
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace quenmar
