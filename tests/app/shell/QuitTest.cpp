// Quit over fakes: with work that quitting would lose (a settings change, a question typed and not sent, a
// document summary being made, or neither copied nor saved and not discarded with Close) it asks once,
// naming each, Cancel answering Return; Cancel keeps everything as it was, Quit Anyway ends the program
// with the windows' work given up: an accent tried out put back, the summary's engine stopped at once
// rather than waited for. With nothing to lose it quits without a word, from the status menu and from the
// application menu alike.

#include "ShellTestSupport.h"
#include "app/settings/SettingsTexts.h"
#include "app/shell/QuitQuestion.h"
#include "selection/ClipboardHold.h"
#include "selection/KeyboardClipboardFallback.h"
#include "support/FakeReleaseScheduler.h"

#include <gtest/gtest.h>

#include <csignal>

namespace quenmar::test {
namespace {

const QByteArray kSummary =
    R"({"summaryText":"Short.","sectionsProcessed":1,"durationMs":10,"model":"llama3"})";

struct QuitFixture : ShellFixture {
    QTemporaryDir files;

    // A summary of a.txt: being made until the engine is killed, or made at once.
    void summarize(bool hangs) {
        FakeEngineScript script;
        if (hangs) {
            script.when({"document-summary-request", "..."}).readInput().touch(engine.path("started")).hang();
        } else {
            script.when({"document-summary-request", "..."}).readInput().out(kSummary);
        }
        engine.setScript(script);
        QFile file(files.filePath("a.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Some words to summarize.");
        file.close();
        dialogs.answerNextOpenPanel(QStringList{file.fileName()});
        delegate->summarizeDocument();
        if (hangs) {
            // The document is read on a thread of its own, and handed to the engine on the event loop.
            ASSERT_TRUE(waitUntil([&] { return QFile::exists(engine.path("started")); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return summary->state.closeTitle == "Close"; }));
        }
    }
    // The summary's engine process, while it runs.
    bool summaryEngineRuns() const {
        for (const FakeEngineRun& run : engine.runs()) {
            if (run.arguments.value(0) == "document-summary-request") return ::kill(pid_t(run.pid), 0) == 0;
        }
        return false;
    }
    void typeQuestion() {
        assist->startAskSession(false, false);
        firstAssistWindow();
        assistWindows.first()->composer = "Why is the disk full?";
    }
    void editSettings() {
        delegate->showSettings();
        settings->edit(SettingsControl::timeoutField, "45000");
    }
    // Launches with tabs in Ask and a name prompt that keeps the question it was asked, and its answer.
    void launchWithNamePrompt() {
        defaults.setValue("assistTabs", true);
        AppDelegate::Services with = services();
        with.assistNamePrompt = [this](const AssistNameQuestion& question, QObject*,
                                       std::function<void(std::optional<QString>)> done) {
            named = question;
            answerName = std::move(done);
        };
        delegate = std::make_unique<AppDelegate>(std::move(with));
        if (delegate->applicationDidFinishLaunching()) {
            ASSERT_TRUE(waitUntil([&] { return delegate->launchSettled(); }));
        }
        assist = delegate->conversations();
        QThreadPool::globalInstance()->waitForDone();
    }
    // Quit from the status menu: it asks, naming `lost` alone, and Cancel keeps everything; or, with nothing
    // to lose, it quits without a word.
    void expectQuit(const std::optional<QString>& lost) {
        const qsizetype before = dialogs.asked.size();
        if (lost) dialogs.answerNextAlert("Cancel");
        status->actions.quit();
        if (!lost) {
            EXPECT_EQ(dialogs.asked.size(), before) << "asked with nothing to lose";
            EXPECT_EQ(quits, 1);
            quits = 0;
            return;
        }
        EXPECT_EQ(quits, 0);
        ASSERT_EQ(dialogs.asked.size(), before + 1) << "Quit asked nothing";
        EXPECT_EQ(dialogs.asked.last().alert.text, "Quitting now loses:\n\u2022 " + *lost);
    }

    std::optional<AssistNameQuestion> named;
    std::function<void(std::optional<QString>)> answerName;
};

TEST(QuitTest, OneQuestionNamesWhatQuittingWouldLoseAndCancelKeepsIt) {
    using Act = std::function<void(QuitFixture&)>;
    const QString settingsLine = SettingsTexts::unsavedAtQuit;
    const QString questionLine = "A question typed in Ask, not sent yet";
    const QString runningLine = "The summary of a.txt, still being made";
    const QString unkeptLine = "The summary of a.txt, neither copied nor saved";
    struct Case {
        const char* name;
        Act act;
        QStringList lost;
        // Through the application menu's Quit rather than the status menu's.
        bool fromMenuBar = false;
    };
    const Case cases[] = {
        {"nothing at all", [](QuitFixture&) {}, {}},
        {"settings open, nothing changed", [](QuitFixture& f) { f.delegate->showSettings(); }, {}},
        {"an empty question box", [](QuitFixture& f) { f.assist->startAskSession(false, false); }, {}},
        {"a summary copied",
         [](QuitFixture& f) {
             f.summarize(false);
             f.summary->onCopy();
         },
         {}},
        {"a summary discarded with Close",
         [](QuitFixture& f) {
             f.summarize(false);
             f.summary->onCloseOrCancel();
         },
         {}},
        {"a settings change", [](QuitFixture& f) { f.editSettings(); }, {settingsLine}},
        {"an accent tried out",
         [](QuitFixture& f) {
             f.delegate->showSettings();
             f.settings->chooseValue(SettingsControl::accentPopup, "teal");
         },
         {settingsLine}},
        {"a question typed", [](QuitFixture& f) { f.typeQuestion(); }, {questionLine}, true},
        {"a summary being made", [](QuitFixture& f) { f.summarize(true); }, {runningLine}},
        {"a summary neither copied nor saved", [](QuitFixture& f) { f.summarize(false); }, {unkeptLine}},
        {"everything",
         [](QuitFixture& f) {
             f.editSettings();
             f.typeQuestion();
             f.summarize(true);
         },
         {settingsLine, questionLine, runningLine},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuitFixture f;
        f.launch();
        ASSERT_NO_FATAL_FAILURE(c.act(f));
        const bool running = f.summaryEngineRuns();
        const auto quitQuestions = [&] {
            QList<ui::Alert> asked;
            for (const FakeDialogs::Question& question : f.dialogs.asked) {
                if (question.kind == FakeDialogs::Kind::alert && question.alert.title == "Quit Quenmar?")
                    asked << question.alert;
            }
            return asked;
        };
        const auto quit = [&] {
            if (c.fromMenuBar) {
                EXPECT_TRUE(f.delegate->performMenuAction("terminate"));
            } else {
                f.status->actions.quit();
            }
        };
        if (c.lost.isEmpty()) {
            quit();
            EXPECT_EQ(f.quits, 1);
            EXPECT_TRUE(quitQuestions().isEmpty()) << "asked with nothing to lose";
            continue;
        }

        f.dialogs.answerNextAlert("Cancel");
        quit();
        ASSERT_EQ(quitQuestions().size(), 1) << "not asked once";
        const ui::Alert asked = quitQuestions().first();
        EXPECT_FALSE(f.dialogs.asked.last().sheet);
        EXPECT_EQ(asked.title, "Quit Quenmar?");
        QString text = "Quitting now loses:";
        for (const QString& line : c.lost) text += "\n\u2022 " + line;
        EXPECT_EQ(asked.text, text);
        EXPECT_EQ(asked.buttonTitles(), QStringList({"Quit Anyway", "Cancel"}));
        EXPECT_EQ(asked.defaultButton(), 1) << "Return must keep the work";
        // Cancel: all of it is still there.
        EXPECT_EQ(f.quits, 0);
        if (c.lost.contains(settingsLine)) {
            EXPECT_TRUE(f.settings->visible);
        }
        if (c.lost.contains(questionLine)) {
            EXPECT_EQ(f.assistWindows.first()->composer, "Why is the disk full?");
        }
        EXPECT_EQ(f.summaryEngineRuns(), running);
        if (f.summary) {
            EXPECT_TRUE(f.summary->visible);
        }

        f.dialogs.answerNextAlert(QuitQuestion::quit);
        quit();
        EXPECT_EQ(f.quits, 1);
        // Given up at once: the accent tried out is the stored one again, the summary's engine is gone.
        EXPECT_FALSE(f.defaults.userValue("assistAccentColour"));
        if (running) {
            EXPECT_TRUE(waitUntil([&] { return !f.summaryEngineRuns(); }, std::chrono::seconds(3)));
        }
        if (f.settings) {
            EXPECT_FALSE(f.settings->visible);
        }
        if (f.summary) {
            EXPECT_FALSE(f.summary->visible);
        }
    }
}

// A name being typed in Rename Tab is work Quit names, as a typed question is; the name the prompt began
// with, or blanks alone, are none, and a prompt answered holds nothing any more.
TEST(QuitTest, ANameTypedInRenameTabIsNamed) {
    QuitFixture f;
    ASSERT_NO_FATAL_FAILURE(f.launchWithNamePrompt());
    f.assist->startAskSession(false, false);
    f.assist->renameAssistTab();
    ASSERT_TRUE(f.named && f.named->edited) << "the prompt is not told what is typed";
    f.expectQuit(std::nullopt);
    f.named->edited("   ");
    f.expectQuit(std::nullopt);
    f.named->edited("Budget");
    f.expectQuit("A name typed in Rename Tab, not taken yet");
    f.assistWindows.first()->composer = "Why is the disk full?";
    f.expectQuit("A question typed in Ask, not sent yet, and a name typed in Rename Tab, not taken yet");
    f.assistWindows.first()->composer.clear();
    f.answerName(std::nullopt);
    f.expectQuit(std::nullopt);
}

// A rewrite still waiting for a busy program to paste it is not lost by quitting (it outlives the program
// on the clipboard), so it alone asks nothing; where Quit asks anyway, the question names it.
TEST(QuitTest, ARewriteStillWaitingForItsPasteIsNamedWhereQuitAsks) {
    constexpr std::int32_t editor = 4242;
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "with a question typed" : "alone");
        QuitFixture f;
        f.launch();
        f.desktop.workspace.addApplication(
            {editor, QStringLiteral("org.example.Editor"), QStringLiteral("Editor")});
        f.desktop.pasteboard.copyString(QStringLiteral("the person's copy"), 77);
        KeyboardClipboardFallback route(f.desktop.pasteboard, f.desktop.keyEvents, f.desktop.workspace,
                                        f.desktop.clock,
                                        std::make_shared<FakeReleaseScheduler>(f.desktop.clock));
        ASSERT_TRUE(route.replaceSelectedText(QStringLiteral("new words"), editor, true));
        ASSERT_EQ(ClipboardHold::awaitedPastes(), QList<std::int32_t>{editor});
        if (typed) f.typeQuestion();
        if (typed) f.dialogs.answerNextAlert("Cancel");
        f.status->actions.quit();
        if (!typed) {
            EXPECT_EQ(f.quits, 1);
            EXPECT_TRUE(f.dialogs.asked.isEmpty());
        } else {
            EXPECT_EQ(f.quits, 0);
            ASSERT_EQ(f.dialogs.asked.size(), 1);
            // The bound in force: 12 seconds, or what the environment shortened it to.
            EXPECT_EQ(
                f.dialogs.asked.first().alert.text,
                QStringLiteral(
                    "Quitting now loses:\n\u2022 A question typed in Ask, not sent yet\n\nA rewrite is "
                    "still waiting for Editor to paste it: it stays on the clipboard until %1 seconds after "
                    "it was put there, whether Editor pastes it or not; then your own clipboard comes back, "
                    "unless you copy something yourself meanwhile (contents marked private, such as a "
                    "password manager's, are cleared instead).")
                    .arg(ClipboardHold::longestHold()));
        }
        ClipboardHold::endEvery(f.desktop.pasteboard);
        EXPECT_TRUE(ClipboardHold::awaitedPastes().isEmpty());
    }
}

}  // namespace
}  // namespace quenmar::test
