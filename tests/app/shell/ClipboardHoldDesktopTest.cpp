// The program as a person runs it, rewriting in a program that does not handle the paste keys yet: while
// the clipboard keeps the rewrite for that late paste, the program is ended as a person or a session ends it.
// The person's own copy comes back, outlives the program, and never reaches the document.

#include "DesktopFixture.h"
#include "InstalledProgram.h"
#include "RealPrograms.h"
#include "platform/Pasteboard.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

#include <csignal>

namespace quenmar::test {
namespace clipboard_hold_desktop_test {
namespace {

using desktoptest::HostileTarget;

class ClipboardHeldAtTheEnd : public ProgramAsAPerson {};

TEST_F(ClipboardHeldAtTheEnd, QuitOrTheSessionEndingGivesThePersonTheirCopyBack) {
    InstalledProgram installed;
    ASSERT_TRUE(installed.ok());
    FakeEngine engine;
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out("{\"replacementText\":\"DONE\"}"));
    const QString text = QStringLiteral("Intro SELECTME tail.");
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "Quit from the tray" : "TERM, as a session ends");
        const QByteArray mine = QStringLiteral("the person's password \u2713").toUtf8();
        std::optional<desktoptest::ClipboardOwner> owner;
        owner.emplace(mine);
        ASSERT_TRUE(owner->started());
        HostileTarget target({QStringLiteral("--swallow-paste"), QStringLiteral("--read-only-a11y"),
                              QStringLiteral("--text"), text, QStringLiteral("--select"),
                              QStringLiteral("SELECTME")});
        ASSERT_TRUE(target.started());

        ASSERT_TRUE(start(installed));
        ASSERT_TRUE(desktoptest::waitUntil([] { return !trayIcon().isEmpty(); }, 60.0))
            << stderrText().toStdString();
        walk::AccessibleReader reader;
        ASSERT_TRUE(reader.attach(program.processId(), 20000));
        ASSERT_TRUE(target.bringToFront());
        ASSERT_TRUE(desktoptest::pressKeys({"super+shift+r"}));
        ASSERT_TRUE(reader.waitForWindow(QStringLiteral("Selection actions"), 20000).has_value())
            << reader.windows().join('\n').toStdString();
        ASSERT_TRUE(desktoptest::pressKeys({"ctrl+1"}));

        // The rewrite stands on the clipboard in the person's place, waiting for the program's paste.
        auto d = desktoptest::desktop();
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] {
                const auto types = d.pasteboard->itemTypes();
                return !types.isEmpty() && types.first().contains(platform::pasteboard::StagedType) &&
                       d.pasteboard->string() == QStringLiteral("DONE");
            },
            20.0))
            << stderrText().toStdString();
        if (quit) {
            ASSERT_TRUE(quitFromTheTray(reader));
        } else {
            ::kill(pid_t(program.processId()), SIGTERM);
        }
        ASSERT_TRUE(ended()) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);

        // The program that copied it has gone too: the person's copy is served by whoever took it over.
        owner.reset();
        EXPECT_EQ(desktoptest::clipboardTextReadElsewhere(), mine);
        EXPECT_EQ(target.text(), text);
        desktoptest::ClipboardOwner next("copied next");
        ASSERT_TRUE(next.started());
        EXPECT_TRUE(desktoptest::waitUntil([] { return desktoptest::clipboardKeepers().isEmpty(); }));
    }
}

}  // namespace
}  // namespace clipboard_hold_desktop_test
}  // namespace quenmar::test
