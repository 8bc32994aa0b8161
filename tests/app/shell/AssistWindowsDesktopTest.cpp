// Every kind of Assist window the application offers, opened as a person opens it (the shortcut's panel over
// a GTK selection, or the tray's Explain / Ask… with nothing selected), answered, then closed with its Close
// button or Ctrl+W, with Tabs in Ask off and on and conversations kept. The application must go on running:
// under the sanitizers a window destroyed by its own close ends the test.

#include "WholeApplicationFixture.h"

#include "support/FakePreferences.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <optional>

namespace quenmar::test {
namespace {

using desktoptest::Target;
using desktoptest::TargetOptions;
using desktoptest::Toolkit;

struct Opening {
    const char* name;
    std::optional<AssistTask> task;  // none: the tray's Explain / Ask… with nothing selected, then a question
    QString answer;
};

enum class Closing { closeButton, ctrlW };

class AssistWindowsDesktop : public WholeApplicationFixture {
protected:
    std::shared_ptr<AssistWindowController> shownWindow() const {
        for (auto window = windows.crbegin(); window != windows.crend(); ++window) {
            if (const auto controller = window->lock(); controller && controller->window().isShown())
                return controller;
        }
        return nullptr;
    }
};

TEST_F(AssistWindowsDesktop, EveryKindOfAssistWindowClosesAndTheApplicationRunsOn) {
    const QList<Opening> openings = {
        {"explain", AssistTask::explain, QStringLiteral("A cat sitting.")},
        {"draft reply", AssistTask::draftReply, QStringLiteral("Thanks, the cat is fine.")},
        {"translate", AssistTask::translate, QStringLiteral("le chat")},
        {"ask", std::nullopt, QStringLiteral("The disk holds old logs.")},
    };
    engine.setScript(
        FakeEngineScript()
            .when({"assist-request", "--task", "explain", "..."})
            .readInput()
            .out(R"({"text":"A cat sitting.","model":"m"})")
            .when({"assist-request", "--task", "draft-reply", "..."})
            .readInput()
            .out(R"({"text":"Thanks, the cat is fine.","model":"m"})")
            .when({"assist-request", "--task", "translate", "..."})
            .readInput()
            .out(R"({"text":"le chat","model":"m"})")
            .when({"assist-chat"})
            .readInput()
            .out(R"({"answer":"The disk holds old logs.","status":{},"evidence":{"excerpted":false,)"
                 R"("matchedTerms":[],"totalLines":0},"turns":[],"compactedTurnCount":0})")
            .when({"conversations", "status"})
            .readInput()
            .out(R"({"ok":true,"path":"/x","exists":false,"conversations":0,"bytes":0})")
            .when({"conversations", "save"})
            .readInput()
            .out(R"({"ok":true})")
            .when({"conversations", "..."})
            .readInput()
            .out(R"({"ok":true,"conversations":[]})"));
    launch();
    defaults->setValue(QStringLiteral("conversationsKeep"), true);
    Target selection(TargetOptions{Toolkit::gtk, QStringLiteral("the cat sat"), QString(),
                                   QStringLiteral("entry"), QStringLiteral("the cat")});
    Target notes(
        TargetOptions{Toolkit::gtk, QString(), QStringLiteral("notes"), QStringLiteral("editor"), QString()});
    ASSERT_TRUE(selection.started());
    ASSERT_TRUE(notes.started());

    for (const bool tabs : {false, true}) {
        defaults->setValue(QStringLiteral("assistTabs"), tabs);
        ASSERT_TRUE(waitUntil([&] { return delegate->mainMenu().file().has_value() == tabs; }));
        for (const Opening& opening : openings) {
            for (const Closing closing : {Closing::closeButton, Closing::ctrlW}) {
                SCOPED_TRACE(std::string(opening.name) + (tabs ? ", tabs on" : ", tabs off") +
                             (closing == Closing::ctrlW ? ", Ctrl+W" : ", Close button"));
                const bool selecting = opening.task.has_value();
                // A field keeps its selection while another window has the focus.
                ASSERT_TRUE((selecting ? selection : notes).bringToFront());
                if (selecting) {
                    ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
                    ASSERT_TRUE(waitUntil([&] { return panel && panel->isVisible(); }));
                    ASSERT_TRUE(xdotool({"key", "ctrl+" + PanelAction::assist(*opening.task).shortcutKey()}));
                } else {
                    triggerTrayItem(QStringLiteral("Explain / Ask…"));
                }
                // The window of this opening, new or reused: the one shown (the last case closed its own).
                std::shared_ptr<AssistWindowController> shown;
                ASSERT_TRUE(waitUntil([&] { return (shown = shownWindow()) != nullptr; }));
                const std::weak_ptr<AssistWindowController> held = shown;
                AssistWindowController& window = *shown;
                shown.reset();
                if (!selecting) {
                    // The first keys go to the question box, in a tab group as in a window of its own.
                    QWidget* question = widgetOf(window).composerArea()->composer()->textEdit();
                    EXPECT_TRUE(waitUntil([&] { return question->window()->focusWidget() == question; }))
                        << "the focus is elsewhere";
                    ask(window, QStringLiteral("Why is the disk full?"));
                }
                ASSERT_TRUE(waitUntil([&] {
                    return !window.isProcessing() &&
                           lastBubble(window, MessageRole::quenmar) == opening.answer;
                }));

                AssistWindow& widget = widgetOf(window);
                if (closing == Closing::closeButton) {
                    QTest::mouseClick(widget.footerArea()->closeButton(), Qt::LeftButton);
                } else {
                    // A tab with a conversation asks first.
                    if (tabs && !selecting) dialogs.answerNextAlert(QStringLiteral("Close and Delete"));
                    QTest::keyClick(widget.composerArea()->composer()->textEdit(), Qt::Key_W,
                                    Qt::ControlModifier);
                }
                EXPECT_TRUE(waitUntil([&] {
                    const auto controller = held.lock();
                    return !controller || !controller->window().isShown();
                })) << "the window is still shown";
                // The application goes on: its windows' closes have all returned.
                QCoreApplication::processEvents();
                EXPECT_FALSE(delegate->conversations()->anythingRunning());
            }
        }
    }
}

// A reader hears what changed: a window pushed again with the same chips, usage ring and web toggle is told
// no name or description change (Qt reports every name it is given as a change, the same or not).
TEST(AssistWindowReaderDesktopTest, PushingUnchangedControlsTellsReadersNothing) {
    // The desktop's accessibility is asked for over the bus as the application starts.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "accessibility is off in this session";
    FakePreferences defaults;
    FakeDialogs dialogs;
    auto controller = AssistWindow::makeController({defaults, dialogs});
    controller->showChat("llama3", false, false);
    controller->window().present();
    QCoreApplication::processEvents();
    static QStringList told;
    told.clear();
    const QAccessible::UpdateHandler previous =
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::NameChanged || event->type() == QAccessible::DescriptionChanged)
                told << event->object()->objectName();
        });
    for (int i = 0; i < 5; ++i) controller->refreshAccent();
    QCoreApplication::processEvents();
    QAccessible::installUpdateHandler(previous);
    EXPECT_EQ(told, QStringList()) << "told again of unchanged controls";
}

}  // namespace
}  // namespace quenmar::test
