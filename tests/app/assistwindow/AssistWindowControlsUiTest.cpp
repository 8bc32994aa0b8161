// The user's side of the real Assist window: typing and completing through the composer's keys, the menus
// as they are built (the "+" menu, the system and files chips' menus), Copy and Save of a rich answer.

#include "AssistWindowSteps.h"
#include "AssistWindowUiFixture.h"

#include "app/assistwindow/views/AssistChipButton.h"
#include "app/assistwindow/views/AssistFooterArea.h"
#include "app/assistwindow/views/AssistMenuBuilder.h"
#include "app/assistwindow/views/AssistMenuListView.h"
#include "app/assistwindow/views/AssistSuggestionsView.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/conversations/MarkdownTranscript.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {
namespace {

QStringList connections(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names.append(QString("db%1").arg(i, 2, 10, QLatin1Char('0')));
    return names;
}

// Postgres with 12 connections, MySQL with none, Elastic with 13.
QList<ExtensionDescription> catalogue() {
    return {{"pg", "Postgres", "<connection>", "Postgres databases", connections(12), std::nullopt},
            {"mysql", "MySQL", "<connection>", "MySQL databases", {}, std::nullopt},
            {"es", "Elastic", "<index>", "Elastic indexes", connections(13), std::nullopt}};
}

// A menu's entries: the title, "-" for a separator, "[list of n]" for a scrolling list; "(off)" after a
// disabled entry, " >" after one with a submenu.
QStringList entries(const QMenu& menu) {
    QStringList lines;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines.append("-");
        } else if (auto* list = qobject_cast<QWidgetAction*>(action)) {
            auto* view = qobject_cast<AssistMenuListView*>(list->defaultWidget());
            lines.append(QString("[list of %1]").arg(view ? view->rows().size() : -1));
        } else {
            lines.append(action->text() + (action->menu() ? " >" : "") +
                         (action->isEnabled() ? "" : " (off)"));
        }
    }
    return lines;
}

QMenu* submenu(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

std::unique_ptr<QMenu> built(const AssistMenu& menu) {
    return std::unique_ptr<QMenu>(AssistMenuBuilder::build(menu));
}

class AssistWindowControls : public ::testing::Test {
protected:
    void SetUp() override {
        f.c().availableExtensions = catalogue();
        f.c().showChat("llama3", false, false);
        f.window->resize(540, 600);
        f.window->show();
        f.settle();
    }
    QWidget* field() const { return f.window->composerArea()->composer()->textEdit(); }
    QStringList actions() const {
        QStringList asked = f.owner->calls;
        // Not the user's doing: the title's refreshes and the window becoming the active one.
        asked.removeAll("sidebarChanged");
        asked.removeAll("becameKey");
        return asked;
    }

    AssistWindowUiFixture f;
};

TEST_F(AssistWindowControls, TypedThroughTheComposersKeys) {
    // A command with spaces around it: echoed and handed on trimmed, the composer emptied.
    QTest::keyClicks(field(), "  /help  ");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(f.outline().last(), "you:/help");
    EXPECT_EQ(f.window->composerText(), "");
    EXPECT_EQ(actions(), QStringList{"command: /help"});

    // A blocked question stays in the composer; a command still goes.
    int presented = 0;
    f.c().blockedSendPresenter = [&](const QString&, QObject*) { ++presented; };
    f.c().setSendBlockedReason(QString("Add a model first."));
    QTest::keyClicks(field(), "Why?");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(f.window->composerText(), "Why?");
    f.window->setComposerText("", 0);
    QTest::keyClicks(field(), "/sources");
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(actions(), (QStringList{"command: /help", "command: /sources"}));
    f.c().setSendBlockedReason(std::nullopt);

    // "/" opens the list; Down, Up wrapping to the last row, and Return takes it.
    AssistSuggestionsView* list = f.window->suggestions();
    QTest::keyClicks(field(), "/");
    ASSERT_TRUE(list->isShowing());
    const int rows = int(list->suggestions().size());
    QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_EQ(list->selected(), 1);
    QTest::keyClick(field(), Qt::Key_Up);
    QTest::keyClick(field(), Qt::Key_Up);
    EXPECT_EQ(list->selected(), rows - 1);
    EXPECT_EQ(list->suggestions().last().completion, "/es ");
    // An extension's row leads to its connections.
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(f.window->composerText(), "/es ");
    ASSERT_TRUE(list->isShowing());
    EXPECT_EQ(list->suggestions().size(), 14);  // off and 13 connections
    // Shift-Return is the composer's own: a new line, and the list goes as the text has one.
    QTest::keyClick(field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(f.window->composerText(), "/es \n");
    EXPECT_FALSE(list->isShowing());
    f.window->setComposerText("", 0);
    // Tab takes; Escape closes the list and is consumed (nothing runs to stop).
    QTest::keyClicks(field(), "/he");
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_EQ(f.window->composerText(), "/help");
    EXPECT_FALSE(list->isShowing());
    f.window->setComposerText("", 0);
    QTest::keyClicks(field(), "/");
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(list->isShowing());
    EXPECT_EQ(f.window->composerText(), "/");
    f.window->setComposerText("", 0);

    // A question: asked, answered, then copied with the footer.
    QTest::keyClicks(field(), "Why is the queue slow?");
    QTest::keyClick(field(), Qt::Key_Return);
    // Nothing is sent while it runs.
    f.c().submit("/help");
    f.c().showStep(progress("running", "select * from jobs"));
    f.c().showStep(progress("ran", "select * from jobs"));
    f.c().appendAnswer("A lock on jobs.", contextAt(0.2), std::nullopt, "", "");
    f.c().copyTranscript();
    const QString copied = f.pasteboard.storedString().value_or("");
    EXPECT_TRUE(copied.contains("/help\n\n/sources\n\nWhy is the queue slow?\n\n")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("A lock on jobs.\n\n" + AssistWindowController::footerText));
    EXPECT_EQ(actions(), (QStringList{"command: /help", "command: /sources", "ask: Why is the queue slow?"}));
}

TEST_F(AssistWindowControls, PlusMenu) {
    auto plus = built(f.c().makePlusMenu());
    EXPECT_EQ(entries(*plus),
              (QStringList{"Add files…", "-", "Postgres >", "Elastic >", "-", "Attach knowledge…"}));
    EXPECT_EQ(plus->actions()[0]->toolTip(), "Add files…");  // nothing attached: no question

    // 12 connections are entries; 13 make one scrolling list.
    QMenu* postgres = submenu(*plus, "Postgres");
    ASSERT_NE(postgres, nullptr);
    QStringList expected = {"Off (off)", "-"};
    expected.append(connections(12));
    EXPECT_EQ(entries(*postgres), expected);
    EXPECT_EQ(postgres->actions()[0]->toolTip(), "Not attached");
    EXPECT_EQ(entries(*submenu(*plus, "Elastic")), (QStringList{"Off (off)", "-", "[list of 13]"}));

    // Choosing a connection sends its command; choosing a list row sends the row's.
    postgres->actions()[3]->trigger();
    auto* list = qobject_cast<AssistMenuListView*>(
        qobject_cast<QWidgetAction*>(submenu(*plus, "Elastic")->actions()[2])->defaultWidget());
    list->choose(12);
    f.settle();
    EXPECT_EQ(actions(), (QStringList{"command: /pg db02", "command: /es db13"}));

    // "Attach knowledge…" fills the composer and offers what may follow.
    f.c().availableExtensions.append(
        {"knowledge", "Knowledge", "<source>", "Documents", {"handbook"}, std::nullopt});
    plus = built(f.c().makePlusMenu());
    plus->actions().last()->trigger();
    EXPECT_EQ(f.window->composerText(), "/knowledge ");
    EXPECT_TRUE(f.window->suggestions()->isShowing());
    EXPECT_EQ(actions().size(), 2);

    // History only when available and handled; the detach question while something is attached.
    f.c().historyAvailable = [] { return true; };
    f.c().setChips({{"pg", "db01"}}, {}, "llama3", {}, {}, {});
    plus = built(f.c().makePlusMenu());
    EXPECT_EQ(entries(*plus).mid(entries(*plus).size() - 2), (QStringList{"-", "History…"}));
    EXPECT_EQ(plus->actions()[0]->toolTip(), "Detach db01 to ask about files?");
    EXPECT_EQ(entries(*submenu(*plus, "Postgres")).first(), "Off (detach db01)");
    plus->actions().last()->trigger();
    f.c().historyHandler = nullptr;
    EXPECT_FALSE(entries(*built(f.c().makePlusMenu())).contains("History…"));
    EXPECT_EQ(actions().last(), "history");

    // Without groups, one disabled entry says how to add one.
    f.c().availableExtensions = {catalogue()[1]};
    EXPECT_EQ(entries(*built(f.c().makePlusMenu()))[2],
              "No systems configured. Add one in Settings, under Extensions. (off)");
}

TEST_F(AssistWindowControls, SystemMenu) {
    EXPECT_EQ(entries(*built(f.c().makeSystemMenu())),
              (QStringList{"Attach Postgres >", "Attach Elastic >"}));
    f.c().setChips({{"pg", "db01"}}, {}, "llama3", {}, {}, {});
    auto system = built(f.c().makeSystemMenu());
    EXPECT_EQ(entries(*system),
              (QStringList{"Detach db01 (Postgres)", "-", "Switch Postgres >", "Switch Elastic >"}));
    system->actions()[0]->trigger();
    EXPECT_EQ(actions(), QStringList{"command: /pg off"});

    f.c().availableExtensions.clear();
    f.c().setChips({}, {}, "llama3", {}, {}, {});
    EXPECT_EQ(entries(*built(f.c().makeSystemMenu())),
              QStringList{"No systems configured. Add one in Settings, under Extensions. (off)"});

    // The chip pops the menu up; not while a question runs.
    f.c().availableExtensions = catalogue();
    f.c().submit("Why?");
    QTest::mouseClick(f.window->footerArea()->systemChip(), Qt::LeftButton);
    EXPECT_EQ(f.window->findChild<QMenu*>("systemMenu"), nullptr);
    f.c().showStopped();
    f.settle();
    f.c().systemChipClicked();
    QMenu* shown = f.window->findChild<QMenu*>("systemMenu");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    shown->close();
}

TEST_F(AssistWindowControls, FilesMenu) {
    f.c().setChips({}, {}, "llama3", {"Selection", "notes.txt"}, {"notes.txt"}, {});
    auto files = built(f.c().makeFilesMenu());
    EXPECT_EQ(entries(*files), (QStringList{"Selection (off)", "Remove notes.txt"}));
    EXPECT_FALSE(files->actions()[1]->icon().isNull());
    files->actions()[0]->trigger();  // disabled: does nothing
    files->actions()[1]->trigger();
    EXPECT_EQ(actions(), QStringList{"removeFile: notes.txt"});
    f.c().setChips({}, {}, "llama3", {}, {}, {});
    EXPECT_TRUE(entries(*built(f.c().makeFilesMenu())).isEmpty());
}

TEST_F(AssistWindowControls, RichAnswerIsCopiedAsShownAndSavedAsWritten) {
    f.c().restoreTranscript(
        {{"message", "you", "Why?", {}}, {"message", "quenmar", "A **row lock** on `jobs`.", {}}});
    f.c().copyTranscript();
    const QString copied = f.pasteboard.storedString().value_or("");
    EXPECT_TRUE(copied.contains("A row lock on jobs.")) << copied.toStdString();
    EXPECT_EQ(f.window->statusLabel()->text(), "Copied to the clipboard.");
    QString saved;
    f.c().exportHandler = [&](const QString& text) { saved = text; };
    f.c().saveTranscript();
    EXPECT_TRUE(saved.contains("A **row lock** on `jobs`.")) << saved.toStdString();
}

TEST_F(AssistWindowControls, LanguageButtonsAndReplace) {
    f.c().showResult(taskResult(AssistTask::translate, QString("English")), false);
    f.settle();
    auto* english = f.window->findChild<QPushButton*>("toEnglish");
    auto* spanish = f.window->findChild<QPushButton*>("toSpanish");
    ASSERT_TRUE(english && spanish);
    EXPECT_TRUE(english->isChecked());
    EXPECT_EQ(english->palette().color(QPalette::Button), f.c().controls().languages[0].bezel);
    QTest::mouseClick(spanish, Qt::LeftButton);
    EXPECT_TRUE(spanish->isChecked());
    EXPECT_FALSE(english->isChecked());
    QTest::mouseClick(f.window->footerArea()->replaceButton(), Qt::LeftButton);
    EXPECT_EQ(actions(), (QStringList{"language: spanish", "replace: The answer."}));
}

}  // namespace
}  // namespace quenmar::test
