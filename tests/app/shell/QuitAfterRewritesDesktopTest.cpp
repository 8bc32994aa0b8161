// The program of this build (with the sanitizers of the test build) run as a person runs it, its engine the
// scripted fake one: a few rewrites over a GTK program's selection while a screen reader follows the
// program, then Quit from the tray's menu. The program must end by itself, successfully, with nothing on
// standard error (a leak found at exit would end it with status 1 and its report).

#include "AccessibleReader.h"
#include "DesktopFixture.h"
#include "InstalledProgram.h"
#include "MenuChoice.h"
#include "RealPrograms.h"
#include "fake-engine/FakeEngine.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace quit_after_rewrites_test {
namespace {

using desktoptest::Target;
using desktoptest::TargetOptions;
using desktoptest::Toolkit;

class QuitAfterRewrites : public ProgramAsAPerson {};

TEST_F(QuitAfterRewrites, QuitFromTheTrayEndsTheProgramCleanly) {
    InstalledProgram installed;
    ASSERT_TRUE(installed.ok());
    FakeEngine engine;
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out("{\"replacementText\":\"The cat\"}"));
    Target target(TargetOptions{Toolkit::gtk, QStringLiteral("teh cat sat"), QString(),
                                QStringLiteral("entry"), QStringLiteral("teh cat")});
    ASSERT_TRUE(target.started());

    ASSERT_TRUE(start(installed));
    ASSERT_TRUE(desktoptest::waitUntil([] { return !trayIcon().isEmpty(); }, 60.0))
        << stderrText().toStdString();
    walk::AccessibleReader reader;
    ASSERT_TRUE(reader.attach(program.processId(), 20000));

    // Two rewrites, the second over the whole field once the first is in.
    for (const QString& expected : {QStringLiteral("The cat sat"), QStringLiteral("The cat")}) {
        ASSERT_TRUE(target.bringToFront());
        if (expected == QStringLiteral("The cat")) {
            ASSERT_TRUE(desktoptest::pressKeys({"ctrl+a"}));
        }
        ASSERT_TRUE(desktoptest::pressKeys({"super+shift+r"}));
        const std::optional<QString> panel = reader.waitForWindow(QStringLiteral("Selection actions"), 20000);
        ASSERT_TRUE(panel.has_value()) << reader.windows().join('\n').toStdString();
        ASSERT_TRUE(desktoptest::pressKeys({"ctrl+1"}));
        ASSERT_TRUE(target.waitForText(expected, false, 20.0)) << stderrText().toStdString();
    }

    EXPECT_EQ(engine.runCount(), 2);

    // Quit from the tray's menu, as a person chooses it.
    ASSERT_TRUE(quitFromTheTray(reader));
    ASSERT_TRUE(ended()) << "the program did not quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(stderrText(), QString());
}

}  // namespace
}  // namespace quit_after_rewrites_test
}  // namespace quenmar::test
