// A terminal the table of program families does not know is one all the same when its focused element is a
// terminal to accessibility: in the headless session, a GTK program of our own with an unknown name whose
// text view says it is a terminal is rewritten through the road. The rewrite is offered with the terminal's
// sentence, and nothing is written or typed into it (a Ctrl+C there would interrupt its program).

#include "DesktopFixture.h"
#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include "app/assistwindow/AssistWindowTexts.h"
#include "platform/Desktop.h"
#include "selection/WriteOutcome.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace terminal_role_test {
namespace {

class TerminalByRoleDesktop : public RewriteRoadDesktopFixture {};

TEST_F(TerminalByRoleDesktop, AProgramWhoseFocusedElementIsATerminalGetsNothingTypedOrWritten) {
    desktoptest::TargetOptions options{desktoptest::Toolkit::gtk, QString(), QStringLiteral("teh cat sat"),
                                       QStringLiteral("editor"), QStringLiteral("teh cat")};
    options.role = QStringLiteral("terminal");
    desktoptest::Target target(options);
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    const auto front = platform::systemDesktop().workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, target.pid());
    EXPECT_EQ(front->family, platform::ApplicationFamily::terminal);

    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out("{\"replacementText\":\"The cat\"}"));
    launch();
    ASSERT_TRUE(desktoptest::pressKeys({"super+shift+r"}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return panel && panel->isVisible(); }, 20.0)) << roadState();
    ASSERT_EQ(delegate->panelController()->presentationState(), PresentationState::actions) << roadState();
    ASSERT_TRUE(desktoptest::pressKeys({"ctrl+1"}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return log().contains(" rewrite."); }, 40.0)) << roadState();

    EXPECT_TRUE(
        log().contains(" rewrite.unapplied reason=0 error=0 expected_chars=0 current_chars=0 route=0 "
                       "written=0 check=5"))
        << roadState();
    const auto window = offeredRewriteWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->latestAnswer(), QStringLiteral("The cat"));
    EXPECT_EQ(window->controls().status,
              AssistWindowTexts::unwrittenStatus(writeSentence(WriteCheck::terminal)));
    EXPECT_TRUE(target.waitForText(QStringLiteral("teh cat sat"), true, 1.0));
    for (const QString& key : target.keysPressed()) {
        EXPECT_FALSE(key.endsWith(QLatin1String("+c")) || key.endsWith(QLatin1String("+v")))
            << key.toStdString();
    }
}

}  // namespace
}  // namespace terminal_role_test
}  // namespace quenmar::test
