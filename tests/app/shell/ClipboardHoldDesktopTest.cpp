// The program as a person runs it, rewriting in a program that does not handle the paste keys yet: while
// the clipboard keeps the rewrite for that late paste, the program is ended as a person or a session ends it.
// The rewrite stays on the clipboard for the paste's time, so a late paste still pastes it; then the
// person's own copy comes back and outlives the program, unless the person copied meanwhile.

#include "DesktopFixture.h"
#include "InstalledProgram.h"
#include "RealPrograms.h"
#include "support/GTestQtPrinters.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace quenmar::test {
namespace clipboard_hold_desktop_test {
namespace {

using desktoptest::HostileTarget;

class ClipboardHeldAtTheEnd : public ProgramAsAPerson {};

TEST_F(ClipboardHeldAtTheEnd, QuitOrTheSessionEndingKeepsTheRewriteForItsPasteThenGivesThePersonTheirCopy) {
    InstalledProgram installed;
    ASSERT_TRUE(installed.ok());
    FakeEngine engine;
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out("{\"replacementText\":\"DONE\"}"));
    const QString text = QStringLiteral("Intro SELECTME tail.");
    // Only one row waits out the paste's time (ClipboardHold::kLongestHold, 12 s since the rewrite was
    // staged); in the other, someone copies before it.
    const struct {
        const char* name;
        bool quit;
        bool copiedMeanwhile;
    } rows[] = {{"Quit from the tray, the paste late", true, false},
                {"TERM, as a session ends, and someone copies before the paste's time is up", false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray mine = QStringLiteral("the person's password \u2713").toUtf8();
        std::optional<desktoptest::ClipboardOwner> owner;
        owner.emplace(mine);
        ASSERT_TRUE(owner->started());
        HostileTarget target({QStringLiteral("--paste-when-told"), QStringLiteral("--read-only-a11y"),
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
            [&] { return desktoptest::rewriteStaged(*d.pasteboard, QStringLiteral("DONE")); }, 20.0))
            << stderrText().toStdString();
        QElapsedTimer sinceStaged;
        sinceStaged.start();
        if (row.quit) {
            ASSERT_TRUE(quitFromTheTray(reader));
        } else {
            ::kill(pid_t(program.processId()), SIGTERM);
        }
        ASSERT_TRUE(ended()) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);

        // The program that copied the person's contents has gone too; the rewrite is still there.
        owner.reset();
        EXPECT_EQ(d.pasteboard->string(), QStringLiteral("DONE"));
        EXPECT_EQ(desktoptest::clipboardKeepers().size(), 1);
        if (row.copiedMeanwhile) {
            // Their copy stands: the keeper lets go of the rewrite and of what it would have put back.
            desktoptest::CopiedByHand next("copied next");
            ASSERT_TRUE(next.copied());
            EXPECT_TRUE(desktoptest::waitUntil([] { return desktoptest::clipboardKeepers().isEmpty(); }));
            EXPECT_LT(sinceStaged.elapsed(), 12000);
            EXPECT_EQ(d.pasteboard->string(), QStringLiteral("copied next"));
            EXPECT_EQ(target.text(), text);
            continue;
        }
        ::kill(pid_t(target.pid()), SIGUSR1);
        EXPECT_TRUE(desktoptest::waitUntil([&] {
            return target.text() == QStringLiteral("Intro DONE tail.");
        })) << target.text().value_or(QStringLiteral("(none)")).toStdString();
        // At the paste's time the person's copy comes back, served by whoever took it over.
        EXPECT_TRUE(
            desktoptest::waitUntil([&] { return d.pasteboard->string() == QString::fromUtf8(mine); }, 20.0));
        // Not before: the rewrite was staged before the test saw it, so it was due at most this soon.
        EXPECT_GT(sinceStaged.elapsed(), 9000);
        EXPECT_EQ(desktoptest::clipboardTextReadElsewhere(), mine);
        EXPECT_EQ(target.text(), QStringLiteral("Intro DONE tail."));
        desktoptest::CopiedByHand next("copied next");
        ASSERT_TRUE(next.copied());
        EXPECT_TRUE(desktoptest::waitUntil([] { return desktoptest::clipboardKeepers().isEmpty(); }));
    }
}

}  // namespace
}  // namespace clipboard_hold_desktop_test
}  // namespace quenmar::test
