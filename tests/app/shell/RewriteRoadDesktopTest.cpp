// The rewrite road end to end in the headless session: the delegate in this process over the real X11
// shortcut, keyboard state, workspace and accessibility, with the real panel and the fake engine, against
// a GTK program holding selected text. The shortcut and the panel's keys are pressed through XTest.

#include "DesktopFixture.h"
#include "RewriteRoadDesktopFixture.h"
#include "support/GTestQtPrinters.h"

#include "RealPrograms.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "app/ui/views/AlertBox.h"
#include "platform/Desktop.h"
#include "selection/BridgeError.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <csignal>

namespace quenmar::test {
namespace {

using desktoptest::Target;
using desktoptest::TargetOptions;
using desktoptest::Toolkit;

// A window a person reads (not a menu or a tool tip).
bool keptWithinScreenKind(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

bool xdotool(const QStringList& arguments) {
    const auto run = desktoptest::runProgram(QStringLiteral("xdotool"), arguments);
    return run && run->exitCode == 0;
}

class RewriteRoadDesktop : public RewriteRoadDesktopFixture {
protected:
    // The GTK program in front with "teh cat" selected in its field, and the shortcut pressed.
    std::unique_ptr<Target> openThePanelOnATarget() {
        auto target =
            std::make_unique<Target>(TargetOptions{Toolkit::gtk, QStringLiteral("teh cat sat"), QString(),
                                                   QStringLiteral("entry"), QStringLiteral("teh cat")});
        EXPECT_TRUE(target->started());
        EXPECT_TRUE(target->bringToFront());
        EXPECT_TRUE(xdotool({"key", "super+shift+r"}));
        EXPECT_TRUE(desktoptest::waitUntil([&] { return panel && panel->isVisible(); }, 10.0));
        return target;
    }
};

TEST_F(RewriteRoadDesktop, TheShortcutOpensThePanelAndFixGrammarRewritesTheTarget) {
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out("{\"replacementText\":\"The cat\"}"));
    launch();
    auto target = openThePanelOnATarget();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(), QString("“teh cat”"));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionCount"))->text(),
              QString("7 characters selected"));

    ASSERT_TRUE(xdotool({"key", "ctrl+1"}));
    EXPECT_TRUE(target->waitForText(QStringLiteral("The cat sat"), false, 15.0))
        << log().toStdString() << " panel: " << int(delegate->panelController()->presentationState()) << " "
        << delegate->panelController()->content().status.toStdString();
    EXPECT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, 10.0));
    ASSERT_FALSE(engine.runs().isEmpty());
    EXPECT_EQ(engine.runs().last().arguments, (QStringList{"rewrite-request", "--mode", "grammar"}));
    EXPECT_FALSE(panel->isVisible()) << log().toStdString() << " panel: "
                                     << delegate->panelController()->content().status.toStdString();
    EXPECT_TRUE(log().contains(" shortcut.capture route=1 "));
}

TEST_F(RewriteRoadDesktop, TypingWhileTheEngineWorksKeepsTheTypingAndOffersTheRewrite) {
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .touch(engine.path("started"))
                         .waitForFile(engine.path("gate"))
                         .out("{\"replacementText\":\"The cat\"}"));
    launch();
    auto target = openThePanelOnATarget();
    ASSERT_TRUE(xdotool({"key", "ctrl+1"}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return QFile::exists(engine.path("started")); }, 10.0));
    // The user goes on typing over the selection while the engine works.
    ASSERT_TRUE(xdotool({"type", "X"}));
    ASSERT_TRUE(target->waitForText(QStringLiteral("X sat"), false, 10.0));
    engine.open("gate");

    ASSERT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, 15.0));
    // The rewrite is offered in the Assist window.
    ASSERT_FALSE(assistWindows.empty());
    const auto window = assistWindows.back().lock();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->automaticTitle(), QString("Rewrite ready"));
    EXPECT_EQ(window->latestAnswer(), QString("The cat"));
    EXPECT_TRUE(window->window().isShown());
    EXPECT_TRUE(target->waitForText(QStringLiteral("X sat"), false, 2.0));
    EXPECT_TRUE(log().contains(" rewrite.unapplied reason="));
}

// A person who brings another program up while the engine works has moved on: the road does not raise the
// target again nor type into either program, and offers the rewrite saying so.
TEST_F(RewriteRoadDesktop, APersonWhoMovesToAnotherProgramIsNotTakenBack) {
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .touch(engine.path("started"))
                         .waitForFile(engine.path("gate"))
                         .out("{\"replacementText\":\"The cat\"}"));
    Target other(TargetOptions{Toolkit::gtk, QStringLiteral("another program's text"), QString(),
                               QStringLiteral("entry"), QString()});
    ASSERT_TRUE(other.started());
    launch();
    auto target = openThePanelOnATarget();
    ASSERT_TRUE(xdotool({"key", "ctrl+1"}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return QFile::exists(engine.path("started")); }, 10.0));
    ASSERT_TRUE(other.bringToFront());
    engine.open("gate");

    ASSERT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, 15.0));
    ASSERT_FALSE(assistWindows.empty());
    const auto window = assistWindows.back().lock();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->latestAnswer(), QString("The cat"));
    EXPECT_EQ(window->controls().status,
              AssistWindowTexts::unwrittenStatus(BridgeError::movedOn().message()));
    EXPECT_TRUE(log().contains(" rewrite.unapplied reason=1 ")) << log().toStdString();
    EXPECT_TRUE(target->waitForText(QStringLiteral("teh cat sat"), false, 2.0));
    EXPECT_TRUE(other.waitForText(QStringLiteral("another program's text"), false, 2.0));
    const auto front = platform::systemDesktop().workspace->frontmostApplication();
    EXPECT_TRUE(front && front->processIdentifier != target->pid());
}

// Keys the person presses in a menu of ours while the engine works (the tray's menu, which a second launch
// pops up: it holds the keyboard while the program keeps the focus) reach no program of theirs. The guard
// takes them for no change of the selection, also where the program can no longer tell its selection's
// range (only its copy gives the selection then), and the rewrite is written. The same keys in the program,
// which leave the same text selected, are input there: the rewrite is offered instead.
TEST(RewriteRoadKeysDesktop, KeysPressedInAMenuOfOursAreNoChangeOfTheSelection) {
    const struct {
        const char* name;
        bool inOurMenu;
        bool written;
    } cases[] = {
        {"in a menu of ours", true, true},
        {"in the program", false, false},
    };
    desktoptest::WindowManager windowManager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RewriteRoadWiring road;
        road.engine.setScript(FakeEngineScript()
                                  .when({"rewrite-request", "..."})
                                  .readInput()
                                  .touch(road.engine.path("started"))
                                  .waitForFile(road.engine.path("gate"))
                                  .out("{\"replacementText\":\"The cat\"}"));
        desktoptest::HostileTarget target(
            {"--text", "teh cat sat", "--select", "teh cat", "--hide-selection-when-told"});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        ASSERT_TRUE(road.launchDelegate());
        ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] { return road.panel && road.panel->isVisible() && road.panel->isActiveWindow(); }, 15.0))
            << road.roadState();
        ASSERT_EQ(road.panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(),
                  QString("“teh cat”"));
        ASSERT_TRUE(xdotool({"key", "ctrl+1"}));
        ASSERT_TRUE(desktoptest::waitUntil([&] { return QFile::exists(road.engine.path("started")); }, 15.0))
            << road.roadState();

        if (c.inOurMenu) {
            QMenu menu;
            menu.addAction(QStringLiteral("First"));
            menu.addAction(QStringLiteral("Second"));
            menu.popup(QCursor::pos());
            menu.activateWindow();
            ASSERT_TRUE(desktoptest::waitUntil([&] { return menu.isVisible(); }, 10.0));
            ASSERT_TRUE(xdotool({"key", "Down"}));
            ASSERT_TRUE(desktoptest::waitUntil([&] { return menu.activeAction() != nullptr; }, 10.0));
            ASSERT_TRUE(xdotool({"key", "Escape"}));
            ASSERT_TRUE(desktoptest::waitUntil([&] { return !menu.isVisible(); }, 10.0));
        } else {
            ASSERT_TRUE(desktoptest::waitUntil(
                [&] { return desktoptest::desktop().workspace->frontmostProcess() == target.pid(); }, 10.0));
            ASSERT_TRUE(xdotool({"key", "shift+Right", "shift+Left"}));
        }
        // The program can no longer tell its selection's range: the guard reads the selection by its copy.
        ASSERT_EQ(::kill(target.pid(), SIGUSR2), 0);
        road.engine.open("gate");

        ASSERT_TRUE(desktoptest::waitUntil([&] { return !road.delegate->requestInProgress; }, 30.0))
            << road.roadState();
        const QString document = c.written ? QStringLiteral("The cat sat") : QStringLiteral("teh cat sat");
        EXPECT_TRUE(desktoptest::waitUntil([&] { return target.text() == document; }, 10.0))
            << target.text().value_or(QString()).toStdString() << " " << road.roadState();
        EXPECT_EQ(road.log().contains(QStringLiteral(" rewrite.unapplied reason=5 ")), !c.written)
            << road.roadState();
        EXPECT_EQ(road.offeredRewriteWindow() != nullptr, !c.written) << road.roadState();
    }
}

// The shortcut pressed again while a rewrite runs opens our notice; whether the person answers it at once or
// leaves it open until the engine has answered, with a window manager or without one, the notice is no
// change of the person's selection: the rewrite goes into the document once the notice is gone, and
// nothing is offered in its place. The notice stands whole on the screen, its button over every other
// window of ours.
TEST(RewriteRoadNoticeDesktop, TheNoticeOfASecondShortcutIsNotTakenForAChangedSelection) {
    const struct {
        const char* name;
        bool windowManager;
        bool leftOpen;  // answered only after the engine has answered
    } cases[] = {
        {"with a window manager, left open", true, true},
        {"with a window manager, answered at once", true, false},
        {"without a window manager, answered at once", false, false},
        {"without a window manager, left open", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<desktoptest::WindowManager> windowManager;
        if (c.windowManager) windowManager.emplace();
        RewriteRoadWiring road;
        road.realAlerts = true;
        road.engine.setScript(FakeEngineScript()
                                  .when({"rewrite-request", "..."})
                                  .readInput()
                                  .touch(road.engine.path("started"))
                                  .waitForFile(road.engine.path("gate"))
                                  .out("{\"replacementText\":\"The cat\"}"));
        ASSERT_TRUE(road.launchDelegate());
        Target target(TargetOptions{Toolkit::gtk, QStringLiteral("teh cat sat"), QString(),
                                    QStringLiteral("entry"), QStringLiteral("teh cat")});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] { return road.panel && road.panel->isVisible() && road.panel->isActiveWindow(); }, 20.0))
            << road.roadState();
        ASSERT_TRUE(xdotool({"key", "ctrl+1"}));
        ASSERT_TRUE(desktoptest::waitUntil([&] { return QFile::exists(road.engine.path("started")); }, 10.0));

        // The shortcut again: the notice holds this thread until it is answered.
        bool answered = false;
        road.shownDialogs.whileNextAlertOpen = [&] {
            ui::AlertBox* notice = nullptr;
            const bool shown = desktoptest::waitUntil(
                [&] {
                    notice = qobject_cast<ui::AlertBox*>(QApplication::activeModalWidget());
                    return notice && notice->isVisible() && notice->isActiveWindow();
                },
                10.0);
            EXPECT_TRUE(shown);
            if (!shown) return;
            EXPECT_EQ(notice->accessibleName(), QString("Another Quenmar request is in progress"));
            // Whole on the screen, and its button under no other window of ours.
            const QRect area = notice->screen()->availableGeometry();
            const QRect frame = notice->frameGeometry();
            EXPECT_TRUE(area.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            const QRect button(notice->buttonAt(0)->mapToGlobal(QPoint()), notice->buttonAt(0)->size());
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window != notice && window->isVisible() && keptWithinScreenKind(*window)) {
                    EXPECT_FALSE(window->frameGeometry().intersects(button))
                        << window->objectName().toStdString();
                }
            }
            if (c.leftOpen) {
                road.engine.open("gate");
                EXPECT_TRUE(
                    desktoptest::waitUntil([&] { return !road.delegate->runner()->isRunning(); }, 10.0));
                // Nothing is written behind the notice, nor offered, while it is open.
                EXPECT_FALSE(target.waitForText(QStringLiteral("The cat sat"), false, 1.0));
                EXPECT_TRUE(road.assistWindows.empty());
            }
            answered = xdotool({"key", "Return"});
        };
        ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
        ASSERT_TRUE(
            desktoptest::waitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 30.0))
            << road.roadState();
        if (!c.leftOpen) road.engine.open("gate");

        EXPECT_TRUE(target.waitForText(QStringLiteral("The cat sat"), false, 15.0)) << road.roadState();
        EXPECT_TRUE(desktoptest::waitUntil([&] { return !road.delegate->requestInProgress; }, 10.0));
        EXPECT_TRUE(road.log().contains(" rewrite.applied ")) << road.roadState();
        EXPECT_FALSE(road.log().contains(" rewrite.unapplied ")) << road.roadState();
        EXPECT_TRUE(road.assistWindows.empty());
    }
}

TEST_F(RewriteRoadDesktop, AShortcutAnotherClientHoldsIsReportedInThePanel) {
    platform::X11HotKeys otherClient;
    platform::HotKeys::Reference held = 0;
    ASSERT_EQ(otherClient.registerHotKey(15, 0x0300, 1, &held), platform::hotKeyStatus::noError);
    AppDelegate& delegate = launch();
    EXPECT_FALSE(delegate.hotKeyChoice().has_value());
    ASSERT_TRUE(desktoptest::waitUntil([&] { return panel && panel->isVisible(); }));
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::error);
    EXPECT_EQ(delegate.panelController()->content().status,
              QString("Could not register Super+Shift+R: the key is taken by another program. Choose another "
                      "shortcut."));
}

}  // namespace
}  // namespace quenmar::test
