// The whole application end to end in the headless session (WholeApplicationFixture): the tray, the Assist
// windows, the shortcut over a GTK target, saved conversations across a restart.

#include "RealPrograms.h"
#include "WholeApplicationFixture.h"
#include "app/assistwindow/AssistWindowTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <gtest/gtest.h>

#include <csignal>

namespace quenmar::test {
namespace {

using desktoptest::Target;
using desktoptest::TargetOptions;
using desktoptest::Toolkit;

// The engine's final answer to a chat. Its answer text is repeated in the bubble checks and in the
// search for the saved conversation, so they change together.
const QByteArray kReply =
    "{\"answer\":\"The disk holds old "
    "logs.\",\"status\":{},\"evidence\":{\"excerpted\":false,\"matchedTerms\":"
    "[],\"totalLines\":0},\"turns\":[],\"compactedTurnCount\":0}";

class WholeApplicationDesktop : public WholeApplicationFixture {};

// The newest chat run: the catalogue read that opening a window starts may be recorded after it.
FakeEngineRun lastChatRun(const FakeEngine& engine) {
    const QList<FakeEngineRun> runs = engine.runs();
    // Runs are recorded in the order they started, so the search goes from the back.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run)
        if (run->arguments.value(0) == QLatin1String("assist-chat")) return *run;
    // With no chat run the arguments are empty, and the caller's comparison fails instead of
    // reading a run that is not there.
    return {};
}

TEST_F(WholeApplicationDesktop, ExplainAskFromTheTrayOpensAChatThatStreamsTheAnswerAndStops) {
    // The script stops halfway on purpose: after the progress line it touches "started" and waits
    // for "gate", so the test can look at the window while the engine is at work. Nothing here
    // depends on how fast either side is.
    engine.setScript(FakeEngineScript()
                         .when({"assist-chat"})
                         .readInput()
                         .out("{\"type\":\"progress\",\"status\":\"thinking\"}\n")
                         .touch(engine.path("started"))
                         .waitForFile(engine.path("gate"))
                         .out(kReply));
    launch();
    // Nothing is selected in the application in front: Explain / Ask opens a chat.
    Target target(
        TargetOptions{Toolkit::gtk, QString(), QStringLiteral("notes"), QStringLiteral("editor"), QString()});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    triggerTrayItem(QStringLiteral("Explain / Ask…"));
    ASSERT_FALSE(windows.empty());
    // newest() is the window opened last; the check above makes sure there is one.
    AssistWindowController& window = newest();
    ASSERT_TRUE(waitUntil([&] { return window.window().isShown(); }));
    EXPECT_EQ(window.controls().heading, QString("Ask Quenmar"));

    ask(window, QStringLiteral("Why is the disk full?"));
    // The file is touched after the progress line was printed, so from here on the window's
    // activity is a matter of time.
    ASSERT_TRUE(engine.waitFor("started"));
    // The progress line shows while the engine still works.
    ASSERT_TRUE(waitUntil([&] { return window.currentActivity().has_value(); }));
    EXPECT_TRUE(window.isProcessing());
    // The run is looked up while the engine still waits at the gate; its input is already
    // complete, since the script reads it before it prints.
    const FakeEngineRun run = lastChatRun(engine);
    ASSERT_EQ(run.arguments, QStringList{"assist-chat"});
    const QJsonObject payload = QJsonDocument::fromJson(run.input.value_or(QByteArray())).object();
    EXPECT_EQ(payload.value("question").toString(), QString("Why is the disk full?"));
    EXPECT_EQ(payload.value("progress"), QJsonValue(true));

    // Lets the script go on to its reply, which ends the processing.
    engine.open("gate");
    ASSERT_TRUE(waitUntil([&] { return !window.isProcessing(); }));
    EXPECT_EQ(lastBubble(window, MessageRole::you), QString("Why is the disk full?"));
    EXPECT_EQ(lastBubble(window, MessageRole::quenmar), QString("The disk holds old logs."));

    // A slow answer ends with Stop, and its engine with it.
    engine.setScript(FakeEngineScript().when({"assist-chat"}).readInput().touch(engine.path("slow")).hang());
    ask(window, QStringLiteral("And the backups?"));
    ASSERT_TRUE(engine.waitFor("slow"));
    // Taken while the engine runs, to be able to ask after this very process once Stop was
    // pressed.
    const qint64 pid = lastChatRun(engine).pid;
    ASSERT_TRUE(waitUntil([&] { return widgetOf(window).composerArea()->stopButton()->isVisible(); }));
    QTest::mouseClick(widgetOf(window).composerArea()->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !window.isProcessing(); }));
    // Signal 0 is not delivered; the call just reports whether the process exists. A process that
    // ended but was not collected still counts as existing, so this passes after the application
    // has also reaped it.
    EXPECT_TRUE(waitUntil([&] { return ::kill(pid_t(pid), 0) != 0; }, 5.0));
    EXPECT_FALSE(delegate->conversations()->anythingRunning());
}

TEST_F(WholeApplicationDesktop, TheShortcutOverAGtkSelectionExplainsItInAnAssistWindow) {
    // The engine answers the explain task alone here; the text it returns is what the test later
    // waits for in the window.
    engine.setScript(FakeEngineScript()
                         .when({"assist-request", "--task", "explain", "..."})
                         .readInput()
                         .out("{\"text\":\"A cat sitting.\",\"model\":\"m\"}"));
    launch();
    // The target holds "the cat sat" with "the cat" selected, so the payload shows whether the
    // selection or the whole text was taken.
    Target target(TargetOptions{Toolkit::gtk, QStringLiteral("the cat sat"), QString(),
                                QStringLiteral("entry"), QStringLiteral("the cat")});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    // The target must be in front at this moment, since the panel works on the selection of the
    // application that has the keyboard.
    ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
    // The panel pointer can still be null until the shortcut has been handled, hence the check
    // before it is used.
    ASSERT_TRUE(waitUntil([&] { return panel && panel->isVisible(); }));
    // The key comes from the action itself, so the test follows when the shortcut is reassigned.
    const QString key = PanelAction::assist(AssistTask::explain).shortcutKey();
    ASSERT_TRUE(xdotool({"key", "ctrl+" + key}));

    // The order matters: windows holds weak references, so there must be one, and it must still be
    // alive, before newest() can be asked for its answer.
    ASSERT_TRUE(waitUntil([&] {
        return !windows.empty() && windows.back().lock() && newest().latestAnswer() == "A cat sitting.";
    }));
    AssistWindowController& window = newest();
    EXPECT_TRUE(window.window().isShown());
    EXPECT_FALSE(window.isProcessing());
    const QList<FakeEngineRun> runs = engine.runs();
    // Other engine calls may be recorded as well, so the request is searched for rather than taken
    // by position.
    const auto run = std::ranges::find_if(
        runs, [](const FakeEngineRun& r) { return r.arguments.value(0) == "assist-request"; });
    // Guards the use of the iterator below.
    ASSERT_NE(run, runs.end());
    EXPECT_EQ(QJsonDocument::fromJson(run->input.value_or(QByteArray())).object().value("selectedText"),
              QJsonValue("the cat"));
}

// The rewrite the document did not take, opened four times in its window, framed by a window manager: the
// first opening plans its frame before the manager's frame is known, the later ones know it, and the
// manager places a window shown again where it likes. Each time the framed window lies within the screen's
// work area, also where the window's least size takes the whole height of a short screen (the test run
// again on a screen scaled by half again at 1.5 times the font, 853×533 to the program: see CMakeLists).
TEST_F(WholeApplicationDesktop, TheResultWindowIsWithinTheWorkAreaEachTimeItOpens) {
    // Started before the application and kept to the end of the test, so the window is framed at
    // every opening.
    const desktoptest::WindowManager manager;
    ASSERT_TRUE(manager.running());
    launch();
    AssistConversationServices& conversations = *delegate->conversations();
    for (int opening = 1; opening <= 4; ++opening) {
        SCOPED_TRACE(opening);
        // The conversation for work on a selection is used if there is one, otherwise the active
        // one; later rounds can thus come back to the window closed in the round before.
        const int number = conversations.conversationForSelectionWork().value_or(conversations.active());
        conversations.showUnappliedRewrite(number, QStringLiteral("Teh draft is basically fine."),
                                           QStringLiteral("Fix grammar"), AssistWindowTexts::unappliedStatus,
                                           false);
        AssistWindowController& window = newest();
        // The frame belongs to the top-level window, which the controller's widget may merely be
        // part of.
        QWidget* top = widgetOf(window).window();
        // Shown, framed, and settled where the fitting leaves it: the same frame at two looks apart.
        ASSERT_TRUE(waitUntil([&] { return top->isVisible(); }));
        // Kept outside the condition, since each look compares with the one before. It starts as a
        // null rectangle, which a shown window's frame does not equal, so at least two looks are
        // needed.
        QRect frame;
        ASSERT_TRUE(waitUntil(
            [&] {
                const QRect now = top->frameGeometry();
                const bool still = now == frame;
                frame = now;
                // Spaces the looks 100 ms apart and lets events through, so a move or resize under
                // way shows up as a different frame at the next look.
                QTest::qWait(100);
                return still;
            },
            10.0));
        // availableGeometry() leaves out what panels and docks reserve, and frameGeometry()
        // includes the title bar and borders, so the whole framed window has to fit.
        const QRect area = top->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << area.width() << "x" << area.height();
        window.closeButtonPressed();
        // The next round must start from a hidden window, or it would not test a window being
        // shown again.
        ASSERT_TRUE(waitUntil([&] { return !top->isVisible(); }));
    }
}

TEST_F(WholeApplicationDesktop, TranslateFromTheShortcutThenReplaceWritesTheTranslationBack) {
    // The translation differs from the original in both words, so the target's text tells clearly
    // whether it was written back.
    engine.setScript(FakeEngineScript()
                         .when({"assist-request", "--task", "translate", "..."})
                         .readInput()
                         .out("{\"text\":\"le chat\",\"model\":\"m\"}"));
    launch();
    Target target(TargetOptions{Toolkit::gtk, QStringLiteral("the cat sat"), QString(),
                                QStringLiteral("entry"), QStringLiteral("the cat")});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
    ASSERT_TRUE(waitUntil([&] { return panel && panel->isVisible(); }));
    ASSERT_TRUE(xdotool({"key", "ctrl+" + PanelAction::assist(AssistTask::translate).shortcutKey()}));
    // As in the explain test, the reference is checked before newest() is used; the answer has to
    // be complete before it can replace anything.
    ASSERT_TRUE(waitUntil(
        [&] { return !windows.empty() && windows.back().lock() && newest().latestAnswer() == "le chat"; }));
    AssistWindowController& window = newest();
    QPushButton* replace = widgetOf(window).footerArea()->replaceButton();
    // A click on a hidden or disabled button would have no effect, so the test waits for both
    // conditions before it clicks.
    ASSERT_TRUE(waitUntil([&] { return replace->isVisible() && replace->isEnabled(); }));
    QTest::mouseClick(replace, Qt::LeftButton);
    // The selection "the cat" inside "the cat sat" becomes "le chat": the text around it must
    // stay, which gives "le chat sat" and not the translation alone.
    EXPECT_TRUE(target.waitForText(QStringLiteral("le chat sat"), false, 15.0));
}

// Two runs of the application over the same settings. The first has a conversation answered and
// saved; the document it sent to the engine is then handed back by a new script to the second,
// which must list it and rebuild its bubbles.
TEST_F(WholeApplicationDesktop, AKeptConversationIsInHistoryAfterARestartAndReopensWithItsTranscript) {
    const QByteArray emptyList = R"({"ok":true,"conversations":[]})";
    // The store starts out empty. The status and save commands have answers of their own; the
    // remaining conversations commands get an empty list.
    engine.setScript(FakeEngineScript()
                         .when({"assist-chat"})
                         .readInput()
                         .out(kReply)
                         .when({"conversations", "status"})
                         .readInput()
                         .out(R"({"ok":true,"path":"/x","exists":false,"conversations":0,"bytes":0})")
                         .when({"conversations", "save"})
                         .readInput()
                         .out(R"({"ok":true})")
                         .when({"conversations", "..."})
                         .readInput()
                         .out(emptyList));
    launch();
    // Set while the application runs, so it has to act on the change without a restart. The second
    // launch does not set them again and depends on their having been kept.
    defaults->setValue(QStringLiteral("assistTabs"), true);
    defaults->setValue(QStringLiteral("conversationsKeep"), true);
    Target target(
        TargetOptions{Toolkit::gtk, QString(), QStringLiteral("notes"), QStringLiteral("editor"), QString()});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    triggerTrayItem(QStringLiteral("Explain / Ask…"));
    ASSERT_FALSE(windows.empty());
    AssistWindowController& window = newest();
    ASSERT_TRUE(waitUntil([&] { return window.window().isShown(); }));
    ask(window, QStringLiteral("Why is the disk full?"));
    ASSERT_TRUE(
        waitUntil([&] { return lastBubble(window, MessageRole::quenmar) == "The disk holds old logs."; }));

    // The answered conversation is saved; quitting writes whatever still waits.
    auto savedRun = [&]() -> std::optional<FakeEngineRun> {
        for (const FakeEngineRun& run : engine.runs()) {
            if (run.arguments == QStringList{"conversations", "save"} &&
                run.input.value_or(QByteArray()).contains("The disk holds old logs."))
                return run;
        }
        return std::nullopt;
    };
    // Waits for the save before quitting, so the test covers the saving of an answered
    // conversation and not just the last write at the end.
    ASSERT_TRUE(waitUntil([&] { return savedRun().has_value(); }));
    quit();
    // Looked up again after the quit; as the search starts at the oldest run, it finds the same
    // one as before.
    const QJsonObject saved = QJsonDocument::fromJson(savedRun()->input.value_or(QByteArray())).object();
    const QString id = saved.value("id").toString();
    ASSERT_FALSE(id.isEmpty());
    // The document goes back byte for byte as JSON, not as a sample written by hand, so the test
    // fails when the application cannot read what it wrote itself.
    const QByteArray document =
        QJsonDocument(saved.value("document").toObject()).toJson(QJsonDocument::Compact);

    // The next start lists it in History; opening it shows its transcript.
    engine.setScript(
        FakeEngineScript()
            .when({"conversations", "list"})
            .readInput()
            .out(R"({"ok":true,"conversations":[{"id":")" + id.toUtf8() +
                 R"(","title":"Why is the disk full?","createdAt":"2026-12-12T21:00:00Z",)"
                 R"("updatedAt":"2026-12-12T21:00:01Z","sources":[],"bytes":100}]})")
            .when({"conversations", "load"})
            .readInput()
            .out(R"({"ok":true,"conversation":{"id":")" + id.toUtf8() + R"(","document":)" + document + "}}")
            .when({"conversations", "status"})
            .readInput()
            .out(R"({"ok":true,"path":"/x","exists":true,"conversations":1,"bytes":100})")
            .when({"conversations", "..."})
            .readInput()
            .out(emptyList));
    // The new script is in place before this start, so the list request meets the stored
    // conversation.
    AppDelegate& again = launch();
    EXPECT_TRUE(again.mainMenu().file().has_value() && again.mainMenu().file()->history);
    ASSERT_TRUE(again.performMenuAction(QStringLiteral("showConversationHistory")));
    // Checked here because the lines below use the pointer.
    ASSERT_NE(history, nullptr);
    // The list comes from the engine some time after the window opened, so the row is waited for.
    ASSERT_TRUE(waitUntil([&] { return again.history()->history().visible().size() == 1; }));
    EXPECT_TRUE(history->isVisible());
    const ConversationHistoryRow row = again.history()->history().visible().first();
    EXPECT_EQ(row.id, id);
    // Opening may use a window that is there or make a new one; the check further down accepts
    // both and rules out that one was lost.
    const std::size_t before = windows.size();
    // Set by the callback of open(), which has to load the document from the engine first. The
    // active conversation is read after that, when it is the reopened one.
    bool done = false;
    again.history()->open(row, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const auto reopened = again.conversations()->active();
    ASSERT_GE(windows.size(), before);
    const auto conversation = again.conversations()->conversation(reopened);
    ASSERT_TRUE(conversation);
    AssistWindowController& shown = conversation->controller();
    EXPECT_TRUE(waitUntil([&] { return shown.window().isShown(); }));
    // Both sides of the talk are compared, since the transcript has to bring back who said what.
    EXPECT_EQ(lastBubble(shown, MessageRole::you), QString("Why is the disk full?"));
    EXPECT_EQ(lastBubble(shown, MessageRole::quenmar), QString("The disk holds old logs."));
}

TEST_F(WholeApplicationDesktop, WithTabsOnNewTabOpensASecondConversationBesideTheFirst) {
    launch();
    defaults->setValue(QStringLiteral("assistTabs"), true);
    // The setting was changed while the application runs; the File menu appearing shows that it
    // took effect, and the action below depends on it.
    ASSERT_TRUE(waitUntil([&] { return delegate->mainMenu().file().has_value(); }));
    Target target(
        TargetOptions{Toolkit::gtk, QString(), QStringLiteral("notes"), QStringLiteral("editor"), QString()});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    triggerTrayItem(QStringLiteral("Explain / Ask…"));
    ASSERT_FALSE(windows.empty());
    AssistWindowController& first = newest();
    ASSERT_TRUE(waitUntil([&] { return first.window().isShown(); }));

    // Runs the menu entry by its action name and reports whether it could be performed.
    ASSERT_TRUE(delegate->performMenuAction(QStringLiteral("openNewAssistTab")));
    EXPECT_EQ(delegate->conversations()->openCount(), 2);
    AssistWindowController& second = newest();
    // A tab has a controller of its own, so the new one must not be the first one brought forward.
    ASSERT_NE(&second, &first);
    EXPECT_EQ(second.controls().heading, QString("Ask Quenmar"));
    // The host is asked for the group of the second page, and the first must be in it: two
    // separate windows would also give an open count of 2 but not a group of 2.
    const auto group = tabHost->tabGroup(second.window().windowObject());
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->size(), 2);
    EXPECT_TRUE(group->contains(first.window().windowObject()));
}

// Like the restart test above, but nothing is chosen from History: the application has to remember
// by itself which conversations were open as tabs and ask the engine for them by the "reopen"
// command.
TEST_F(WholeApplicationDesktop, ThreeTabsComeBackAsTabsAfterARestart) {
    engine.setScript(FakeEngineScript()
                         .when({"assist-chat"})
                         .readInput()
                         .out(kReply)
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
    defaults->setValue(QStringLiteral("assistTabs"), true);
    defaults->setValue(QStringLiteral("conversationsKeep"), true);
    ASSERT_TRUE(waitUntil([&] { return delegate->mainMenu().file().has_value(); }));
    Target target(
        TargetOptions{Toolkit::gtk, QString(), QStringLiteral("notes"), QStringLiteral("editor"), QString()});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    triggerTrayItem(QStringLiteral("Explain / Ask…"));
    const QStringList questions{"First?", "Second?", "Third?"};
    for (const QString& question : questions) {
        // The first question goes into the window the tray opened, the other two open a tab first,
        // which makes three conversations and not four.
        if (question != questions.first()) {
            ASSERT_TRUE(delegate->performMenuAction("openNewAssistTab"));
        }
        AssistWindowController& window = newest();
        ASSERT_TRUE(waitUntil([&] { return window.window().isShown(); }));
        ask(window, question);
        // A new conversation has no reply yet, so a bubble that is not empty means this question
        // was answered. Waiting here keeps the questions from running at the same time.
        ASSERT_TRUE(waitUntil([&] { return !lastBubble(window, MessageRole::quenmar).isEmpty(); }));
    }
    EXPECT_EQ(delegate->conversations()->openCount(), 3);
    const auto group = tabHost->tabGroup(newest().window().windowObject());
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->size(), 3);

    // Every conversation's newest saved document, by identifier.
    QMap<QString, QByteArray> documents;
    // Rebuilt from the full list of runs at each look. Saves with an empty transcript are passed
    // over, and a later save of the same identifier replaces the earlier one, so the map ends with
    // the newest document of each conversation. It is complete when there are three.
    auto collect = [&] {
        documents.clear();
        for (const FakeEngineRun& run : engine.runs()) {
            if (run.arguments != QStringList{"conversations", "save"}) continue;
            const QJsonObject input = QJsonDocument::fromJson(run.input.value_or(QByteArray())).object();
            if (!input.value("document").toObject().value("transcript").toArray().isEmpty())
                documents[input.value("id").toString()] =
                    QJsonDocument(input.value("document").toObject()).toJson(QJsonDocument::Compact);
        }
        return documents.size() == 3;
    };
    ASSERT_TRUE(waitUntil(collect));
    // The tabs are remembered separately from the saving of the documents, so this needs a wait of
    // its own.
    ASSERT_TRUE(waitUntil([&] { return delegate->keeper()->rememberedTabs().size() == 3; }));
    // Copied before quit(), since it is read from the keeper of the running application.
    const QStringList remembered = delegate->keeper()->rememberedTabs();
    quit();

    // Writes the engine's answer by hand around the saved documents, in the order the tabs were
    // remembered.
    QByteArray reopened = R"({"ok":true,"conversations":[)";
    for (qsizetype i = 0; i < remembered.size(); ++i) {
        const QString& id = remembered[i];
        // Ties the two records together: a remembered tab without a saved document could not be
        // reopened.
        ASSERT_TRUE(documents.contains(id));
        // A comma goes before each entry but the first, as JSON allows none at the end.
        if (i > 0) reopened += ",";
        reopened += R"({"id":")" + id.toUtf8() + R"(","updatedAt":"2026-12-12T21:00:00Z","document":)" +
                    documents.value(id) + "}";
    }
    reopened += "]}";
    engine.setScript(FakeEngineScript()
                         .when({"conversations", "reopen"})
                         .readInput()
                         .out(reopened)
                         .when({"conversations", "status"})
                         .readInput()
                         .out(R"({"ok":true,"path":"/x","exists":true,"conversations":3,"bytes":300})")
                         .when({"conversations", "..."})
                         .readInput()
                         .out(R"({"ok":true,"conversations":[]})"));
    launch();
    // Opening Assist brings them back, behind the new conversation asked for.
    ASSERT_TRUE(target.bringToFront());
    triggerTrayItem(QStringLiteral("Explain / Ask…"));
    // Three restored conversations and the new one make 4.
    ASSERT_TRUE(waitUntil([&] { return delegate->conversations()->openCount() == 4; }));
    auto& services = *delegate->conversations();
    QStringList shownQuestions;
    QObject* anyPage = nullptr;
    // Reads the question from each open conversation. The new one has none and adds an empty
    // string, and any one page is enough afterwards to ask for the group.
    for (const auto& conversation : services.conversations().open()) {
        AssistWindowController& window = conversation->controller();
        shownQuestions << lastBubble(window, MessageRole::you);
        anyPage = window.window().windowObject();
    }
    // The order in which they open is not what is tested; sorting puts the empty string first and
    // makes the comparison independent of it.
    shownQuestions.sort();
    EXPECT_EQ(shownQuestions, (QStringList{"", "First?", "Second?", "Third?"}));
    const auto restoredGroup = tabHost->tabGroup(anyPage);
    ASSERT_TRUE(restoredGroup.has_value());
    // The new conversation joins the restored ones in one group instead of standing in a window
    // apart.
    EXPECT_EQ(restoredGroup->size(), 4);
}

}  // namespace
}  // namespace quenmar::test
