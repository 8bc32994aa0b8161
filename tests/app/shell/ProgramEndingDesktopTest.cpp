// The program of this build (with the sanitizers of the test build) run as a person runs it and ended as a
// person or a session ends it, at the moments where the end meets work still under way: a kept
// conversation's save, a rewrite waiting for its paste, a burst of signals, a signal the program was told to
// ignore.

#include "AccessibleReader.h"
#include "DesktopFixture.h"
#include "InstalledProgram.h"
#include "RealPrograms.h"
#include "fake-engine/FakeEngine.h"
#include "platform/Pasteboard.h"
#include "support/GTestQtPrinters.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>

namespace quenmar::test {
namespace program_ending_test {
namespace {

const QByteArray kAnswer =
    R"({"answer":"The disk holds old logs.","status":{},"evidence":{"excerpted":false,"matchedTerms":[],)"
    R"("totalLines":0},"turns":[],"compactedTurnCount":0})";

class ProgramEnding : public ProgramAsAPerson {
protected:
    // The settings the program starts with.
    bool writeSettings(const QJsonObject& settings) {
        QDir().mkpath(home.filePath(QStringLiteral("config/Quenmar")));
        QFile file(home.filePath(QStringLiteral("config/Quenmar/settings.json")));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(QJsonDocument(settings).toJson()) > 0;
    }

    // Started and docked in the tray, followed by `reader`.
    void startDocked(const InstalledProgram& installed, walk::AccessibleReader& reader) {
        ASSERT_TRUE(start(installed));
        ASSERT_TRUE(desktoptest::waitUntil([] { return !trayIcon().isEmpty(); }, 60.0))
            << stderrText().toStdString();
        ASSERT_TRUE(reader.attach(program.processId(), 20000));
    }

    enum class Ending { quit, term };
    static const char* name(Ending ending) { return ending == Ending::quit ? "Quit" : "TERM"; }

    void end(Ending ending, walk::AccessibleReader& reader) {
        if (ending == Ending::quit) {
            ASSERT_TRUE(quitFromTheTray(reader));
        } else {
            ::kill(pid_t(program.processId()), SIGTERM);
        }
    }
};

// Tabs in Ask and Keep on: a question answered, and the program ended while the answered conversation is
// being saved. The save ends, its answer comes to a program whose event loop has ended, and the program
// still ends by itself, promptly, with nothing on standard error.
TEST_F(ProgramEnding, RightAfterAKeptAnswerTheProgramEnds) {
    InstalledProgram installed;
    ASSERT_TRUE(installed.ok());
    FakeEngine engine;
    engine.setScript(FakeEngineScript()
                         .when({"assist-chat"})
                         .readInput()
                         .out(kAnswer)
                         .when({"conversations", "status"})
                         .readInput()
                         .out(R"({"ok":true,"path":"/x","exists":false,"conversations":0,"bytes":0})")
                         .when({"conversations", "save"})
                         .readInput()
                         .touch(engine.path("saving"))
                         .sleepMs(600)
                         .out(R"({"ok":true})")
                         .when({"conversations", "..."})
                         .readInput()
                         .out(R"({"ok":true,"conversations":[]})"));
    ASSERT_TRUE(writeSettings({{"assistTabs", true}, {"conversationsKeep", true}}));
    for (const Ending ending : {Ending::term, Ending::quit, Ending::term, Ending::quit}) {
        SCOPED_TRACE(name(ending));
        QFile::remove(engine.path("saving"));
        walk::AccessibleReader reader;
        ASSERT_NO_FATAL_FAILURE(startDocked(installed, reader));
        ASSERT_TRUE(chooseFromTheTray(reader, QStringLiteral("Explain / Ask…")));
        ASSERT_TRUE(reader.waitForWindow(QStringLiteral("New conversation"), 20000).has_value())
            << reader.windows().join('\n').toStdString();
        ASSERT_TRUE(desktoptest::typeText(QStringLiteral("Why is the disk full?")));
        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("Return")}));
        // The answered conversation is being saved.
        ASSERT_TRUE(engine.waitFor(QStringLiteral("saving"), 20000)) << stderrText().toStdString();

        // Timed from the ending asked for (the tray's menu walked to Quit is not the program's end), with
        // room for a sanitizer build's leak scan at exit on a loaded machine; a program that waited for the
        // save's answer, a thread or a hold would take many seconds more.
        ASSERT_NO_FATAL_FAILURE(end(ending, reader));
        QElapsedTimer timer;
        timer.start();
        const bool endedInTime = ended(15);
        if (!endedInTime) {
            program.kill();
            program.waitForFinished(5000);
        }
        ASSERT_TRUE(endedInTime) << "the program did not end";
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(stderrText(), QString());
    }
}

// A rewrite waiting for its paste in a program that has not handled the paste keys yet, while the rewrite is
// still being checked for: the program is ended by Quit, by each ending signal, and by a burst of them (a
// person pressing Ctrl+C again and again, a second kill). It ends promptly (the check's own time, three
// seconds, is still waited out), and the program's paste that comes after it ended pastes the rewrite, never
// the person's own copy: what it staged stays on the clipboard. Someone who copies next keeps their copy.
TEST_F(ProgramEnding, DuringARewriteEveryEndIsPromptAndALatePasteStillPastesTheRewrite) {
    InstalledProgram installed;
    ASSERT_TRUE(installed.ok());
    FakeEngine engine;
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out("{\"replacementText\":\"DONE\"}"));
    const QString text = QStringLiteral("Intro SELECTME tail.");
    enum class Way { quit, term, interrupt, hangUp, quitSignal, burst };
    const struct {
        const char* name;
        Way way;
    } ways[] = {{"Quit", Way::quit},
                {"TERM", Way::term},
                {"INT", Way::interrupt},
                {"HUP", Way::hangUp},
                {"QUIT, as Ctrl+\\ sends it", Way::quitSignal},
                {"a burst of signals", Way::burst}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        const QByteArray mine = QStringLiteral("the person's password \u2713").toUtf8();
        std::optional<desktoptest::ClipboardOwner> owner;
        owner.emplace(mine);
        ASSERT_TRUE(owner->started());
        // Busy when the paste keys come: it pastes once the test says, after the program ended.
        desktoptest::HostileTarget target({QStringLiteral("--paste-when-told"),
                                           QStringLiteral("--read-only-a11y"), QStringLiteral("--text"), text,
                                           QStringLiteral("--select"), QStringLiteral("SELECTME")});
        ASSERT_TRUE(target.started());
        walk::AccessibleReader reader;
        ASSERT_NO_FATAL_FAILURE(startDocked(installed, reader));
        ASSERT_TRUE(target.bringToFront());
        ASSERT_TRUE(desktoptest::pressKeys({"super+shift+r"}));
        ASSERT_TRUE(reader.waitForWindow(QStringLiteral("Selection actions"), 20000).has_value())
            << reader.windows().join('\n').toStdString();
        ASSERT_TRUE(desktoptest::pressKeys({"ctrl+1"}));
        auto d = desktoptest::desktop();
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] { return desktoptest::rewriteStaged(*d.pasteboard, QStringLiteral("DONE")); }, 20.0))
            << stderrText().toStdString();

        QElapsedTimer ending;
        ending.start();
        const pid_t pid = pid_t(program.processId());
        switch (w.way) {
            case Way::quit:
                ASSERT_TRUE(quitFromTheTray(reader));
                ending.start();
                break;
            case Way::term:
                ::kill(pid, SIGTERM);
                break;
            case Way::interrupt:
                ::kill(pid, SIGINT);
                break;
            case Way::hangUp:
                ::kill(pid, SIGHUP);
                break;
            case Way::quitSignal:
                ::kill(pid, SIGQUIT);
                break;
            case Way::burst: {
                // A hundred within a second, each of the three in turn.
                const int kinds[] = {SIGINT, SIGTERM, SIGHUP};
                for (int i = 0; i < 100 && ::kill(pid, kinds[i % 3]) == 0; ++i) ::usleep(10000);
                break;
            }
        }
        ASSERT_TRUE(desktoptest::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 20.0))
            << "the program did not end";
        // Within a second and the clipboard's hand-over (half a second here), with room for a loaded
        // machine: nothing in the ending waits for the rewrite's paste check.
        EXPECT_LT(ending.elapsed(), 2500);

        // The program that copied the person's contents has gone too; the busy program pastes now.
        owner.reset();
        ::kill(pid_t(target.pid()), SIGUSR1);
        EXPECT_TRUE(desktoptest::waitUntil([&] {
            return target.text() == QStringLiteral("Intro DONE tail.");
        })) << target.text().value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(d.pasteboard->string(), QStringLiteral("DONE"));
        // Someone copies next: whoever kept the rewrite lets go of it, and of what it would have put back.
        desktoptest::CopiedByHand next("copied next");
        ASSERT_TRUE(next.copied());
        EXPECT_TRUE(desktoptest::waitUntil([] { return desktoptest::clipboardKeepers().isEmpty(); }));
    }
}

// `nohup quenmar &`: SIGHUP, ignored when the program started, stays ignored; the terminal closing does not
// end it.
TEST_F(ProgramEnding, ASignalIgnoredWhenTheProgramStartedStaysIgnored) {
    InstalledProgram installed;
    ASSERT_TRUE(installed.ok());
    FakeEngine engine;
    // Started as nohup starts it: SIGHUP ignored, which the program inherits.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before = {};
    ::sigaction(SIGHUP, &ignore, &before);
    const bool started = start(installed);
    ::sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(desktoptest::waitUntil([] { return !trayIcon().isEmpty(); }, 60.0))
        << stderrText().toStdString();
    const qint64 pid = program.processId();
    EXPECT_TRUE(desktoptest::catchesSignal(pid, SIGTERM));
    EXPECT_FALSE(desktoptest::catchesSignal(pid, SIGHUP));
    ::kill(pid_t(pid), SIGHUP);
    // An ending signal is answered at once, from the event loop.
    EXPECT_FALSE(desktoptest::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 1.0));
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(ended(20));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace program_ending_test
}  // namespace quenmar::test
