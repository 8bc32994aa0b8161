// The first Ask of a run with remembered tabs, in the program as built, typed into by keys alone. The
// remembered tabs come back as tabs behind the "New conversation" the person asked for: whether the store
// answers while the person types a question (held until the first letter is in) or before anything is typed,
// the new conversation stays in front with the keyboard, every key lands in its question box, and Return
// sends the question from there alone. None of it goes to a restored conversation.

#include "SceneWalk.h"
#include "support/GTestQtPrinters.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace quenmar::test::walk {
namespace restored_tabs_walk_desktop_test {
namespace {

// A saved conversation of one question, as the store hands it back.
QByteArray savedDocument(const QString& question) {
    return QStringLiteral(
               R"({"files":[],"forgotten":[],"format":"mac-1","session":{"compactedTurnCount":0,)"
               R"("databaseReports":[],"lastSources":{},"openingAnswer":"","requestHistory":[],)"
               R"("selectedText":"","showsReasoning":false,"sourceEverUsed":false,"sourceReports":{},)"
               R"("turnSources":[],"turns":[{"content":"%1","role":"user"},{"content":"Because.",)"
               R"("role":"assistant"}],"webSearchOff":false},"systems":[],"transcript":[{"kind":"message",)"
               R"("role":"you","text":"%1"}]})")
        .arg(question)
        .toUtf8();
}

QByteArray reopenReply(const QStringList& ids) {
    QByteArray items;
    for (const QString& id : ids) {
        if (!items.isEmpty()) items += ',';
        items += R"({"id":")" + id.toUtf8() + R"(","updatedAt":"2024-05-01T10:00:00Z","document":)" +
                 savedDocument("Question " + id) + "}";
    }
    return R"({"ok":true,"conversations":[)" + items + "]}\n";
}

// The program started with two remembered tabs; the first Ask of the run opened from the status menu, its
// "New conversation" window given the keyboard. The store answers the remembered tabs once the gate opens.
class RestoredTabsWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gates.isValid());
        restoreGate = gates.filePath(QStringLiteral("restore"));
        ASSERT_TRUE(screen.started()) << "no X server of our own";
        QJsonObject settings{{"assistTabs", true},
                             {"conversationsKeep", true},
                             {"conversationsOpenTabs", QJsonArray{"S1", "S2"}}};
        program.emplace(screen, ProgramOptions{1.0, settings}, [&](FakeEngineScript& script) {
            // An empty store, so that a key can be made for it.
            script.when({QStringLiteral("conversations"), QStringLiteral("status")})
                .readInput()
                .out(
                    R"({"ok":true,"path":"/tmp/conversations.qmc","exists":false,"conversations":0,"bytes":0})");
            script.when({QStringLiteral("conversations"), QStringLiteral("reopen")})
                .readInput()
                .waitForFile(restoreGate)
                .out(reopenReply({QStringLiteral("S1"), QStringLiteral("S2")}));
            script.when({QStringLiteral("conversations"), QStringLiteral("save")})
                .readInput()
                .out(R"({"ok":true})");
            script.when({QStringLiteral("assist-chat")})
                .readInput()
                .out(R"({"answer":"Done.","status":{},"evidence":{"excerpted":false,"matchedTerms":[],)"
                     R"("totalLines":0},"turns":[],"compactedTurnCount":0})");
        });
        ASSERT_TRUE(program->start()) << WalkedProgram::programPath().toStdString();
        ASSERT_TRUE(reader.attach(program->pid(), 60000))
            << "the program never reached the accessibility bus";

        // The first Ask of the run: the launch that opens it pops the status menu up over it.
        ASSERT_TRUE(program->launchAgain());
        QDeadlineTimer menu(20000);
        while (!screen.popupShown() && !menu.hasExpired()) reader.focusAfter(reader.focusChanges(), 50);
        ASSERT_TRUE(screen.popupShown()) << "no status menu";
        screen.press(QStringLiteral("Escape"));
        // The keyboard is given to the window once the menu has gone with its grab, as a click after it
        // would.
        QDeadlineTimer closing(20000);
        while (screen.popupShown() && !closing.hasExpired()) reader.focusAfter(reader.focusChanges(), 50);
        ASSERT_FALSE(screen.popupShown()) << "Escape left the status menu open";
        window = reader.waitForWindow(QStringLiteral("New conversation"), 20000);
        ASSERT_TRUE(window) << reader.windows().join(", ").toStdString();
        ASSERT_TRUE(screen.focusWindow(QStringLiteral("New conversation")));
        ASSERT_TRUE(waitFor([&] {
            for (const FakeEngineRun& run : program->engine().runs())
                if (run.arguments.mid(0, 2) == QStringList{"conversations", "reopen"}) return true;
            return false;
        })) << "the remembered tabs were not asked for";
    }

    void TearDown() override {
        if (!program) return;
        QString output;
        EXPECT_TRUE(program->stop(&output)) << output.toStdString();
    }

    // The window's tabs, and which is selected.
    QStringList tabs(int* selected) {
        for (const Control& control : reader.actingControls(*window))
            if (control.role == ATSPI_ROLE_PAGE_TAB_LIST) return reader.tabs(control.id, selected);
        return QStringList();
    }
    bool shows(const QString& text) {
        return reader.shownTexts(*window).join(QLatin1Char('\n')).contains(text);
    }
    bool waitFor(const std::function<bool()>& done) {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) reader.focusAfter(reader.focusChanges(), 100);
        return done();
    }
    void openGate() { QFile(restoreGate).open(QIODevice::WriteOnly); }
    // The questions the engine was asked, as it read them.
    QStringList chats() {
        QStringList questions;
        for (const FakeEngineRun& run : program->engine().runs())
            if (run.arguments.value(0) == QLatin1String("assist-chat") && run.input)
                questions << QString::fromUtf8(*run.input);
        return questions;
    }
    // Return sends what the question box holds: asked once, alone, in no restored conversation.
    void expectAskedAlone(const QString& question) {
        screen.press(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return !chats().isEmpty(); })) << "Return sent nothing";
        EXPECT_EQ(chats().size(), 1);
        EXPECT_TRUE(chats().first().contains(question)) << chats().first().toStdString();
        EXPECT_FALSE(chats().first().contains(QStringLiteral("Question S")))
            << "asked in a restored conversation";
    }

    AccessibleReader reader;
    QTemporaryDir gates;
    QString restoreGate;
    PrivateScreen screen{QSize(1366, 768)};
    std::optional<WalkedProgram> program;
    std::optional<QString> window;
};

TEST_F(RestoredTabsWalk, TheyNeverTakeTheKeyboardFromAPersonTyping) {
    // The first letter of a question; the remembered tabs come back meanwhile.
    ASSERT_TRUE(screen.type(QStringLiteral("h")));
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral("h")); })) << "the question box has no h";
    openGate();
    int selected = -1;
    ASSERT_TRUE(waitFor([&] { return tabs(&selected).size() == 3; }))
        << "tabs: " << tabs(&selected).join(", ").toStdString();

    // The rest of the question goes where the first letter went, and Return sends it from there.
    ASSERT_TRUE(screen.type(QStringLiteral("ang quit 4")));
    EXPECT_TRUE(waitFor([&] { return shows(QStringLiteral("hang quit 4")); }))
        << "the question box does not hold what was typed: "
        << reader.shownTexts(*window).join(" | ").toStdString();
    tabs(&selected);
    EXPECT_EQ(selected, 0) << "a restored tab came in front";
    expectAskedAlone(QStringLiteral("hang quit 4"));
}

// The remembered tabs come back before anything is typed (the store answers at once): they come as tabs
// behind the new conversation, which stays in front with the keyboard, and the question typed then is asked
// in it alone.
TEST_F(RestoredTabsWalk, TheyComeBehindTheNewConversationBeforeAnythingIsTyped) {
    openGate();
    int selected = -1;
    ASSERT_TRUE(waitFor([&] { return tabs(&selected).size() == 3; }))
        << "tabs: " << tabs(&selected).join(", ").toStdString();
    const QStringList shown = tabs(&selected);
    EXPECT_EQ(selected, 0) << "a restored tab came in front: " << shown.join(", ").toStdString();
    EXPECT_EQ(shown.value(selected), QStringLiteral("New conversation")) << shown.join(", ").toStdString();

    ASSERT_TRUE(screen.type(QStringLiteral("why 5")));
    EXPECT_TRUE(waitFor([&] { return shows(QStringLiteral("why 5")); }))
        << "the question box does not hold what was typed: "
        << reader.shownTexts(*window).join(" | ").toStdString();
    expectAskedAlone(QStringLiteral("why 5"));
}

}  // namespace
}  // namespace restored_tabs_walk_desktop_test
}  // namespace quenmar::test::walk
