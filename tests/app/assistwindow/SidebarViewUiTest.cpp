// The sidebar of the side layout: rows pooled across updates, the New Tab button, menus, clicks, the inline
// rename and what assistive technology reads.

#include "AssistWindowUiFixture.h"

#include "app/assistwindow/views/AssistSidebarRows.h"
#include "app/assistwindow/views/AssistSidebarView.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "support/widgets/WidgetTesting.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Puts one sidebar in a window of its own and builds items whose callbacks each append a line to
// `calls`, so a test compares a series of user actions as plain text, in order. The callbacks
// capture `this`, so the fixture must not be copied or moved once items have been made from it.
struct SidebarFixture {
    SidebarFixture() {
        // A fixed size keeps long titles from widening the window, so positions and pictures do
        // not depend on the texts.
        window.setFixedSize(AssistSidebarView::kWidth, 420);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        sidebar = new AssistSidebarView(defaults, &window);
        layout->addWidget(sidebar);
        sidebar->onNewTab = [this] { calls << "newTab"; };
        sidebar->setOnEditingEnded([this] { calls << "editingEnded"; });
        // Shown and laid out before the test body starts, because the tests read geometry and send
        // clicks to positions inside rows.
        window.show();
        QApplication::processEvents();
    }
    // Callbacks hold the title by value, so a line names the tab as it was when the item was
    // built, whatever the row shows by then. Group names work the same way below.
    AssistSidebarItem tab(const QString& title, bool selected = false, bool indented = false) {
        AssistSidebarItem item;
        item.title = title;
        item.selected = selected;
        item.indented = indented;
        item.select = [this, title] { calls << "select " + title; };
        item.rename = [this, title](const QString& text) {
            // The quotes make spaces at either end of the typed text visible in a failed
            // comparison.
            calls << "rename " + title + " to '" + text + "'";
        };
        item.close = [this, title] { calls << "close " + title; };
        item.moveToGroup = [this, title](const QString& group) { calls << "move " + title + " to " + group; };
        item.newGroup = [this, title] { calls << "newGroup " + title; };
        item.removeFromGroup = [this, title] { calls << "ungroup " + title; };
        return item;
    }
    AssistSidebarGroupItem group(const QString& name, int count, bool collapsed = false) {
        AssistSidebarGroupItem item;
        item.name = name;
        item.tabCount = count;
        item.collapsed = collapsed;
        item.toggle = [this, name] { calls << "toggle " + name; };
        item.newTab = [this, name] { calls << "newTabIn " + name; };
        item.rename = [this, name] { calls << "renameGroup " + name; };
        item.ungroup = [this, name] { calls << "ungroupAll " + name; };
        item.close = [this, name] { calls << "closeGroup " + name; };
        return item;
    }
    // Reads the list from top to bottom, with group names in brackets so that a header cannot pass
    // for a tab of the same name. Whatever is not a tab row is cast to a group header unchecked,
    // so a third kind of row would need its own branch here.
    QStringList titles() const {
        QStringList result;
        for (QWidget* view : sidebar->arranged()) {
            if (auto* row = qobject_cast<AssistSidebarRow*>(view)) {
                result << row->titleLabel()->fullText();
            } else {
                result << "[" + static_cast<AssistSidebarGroupRow*>(view)->nameLabel()->fullText() + "]";
            }
        }
        return result;
    }
    // Separators count as actions in a QMenu and become "-", so a text's position in this list is
    // also its index in actions().
    static QStringList menuTexts(const QMenu& menu) {
        QStringList texts;
        for (QAction* action : menu.actions()) texts << (action->isSeparator() ? "-" : action->text());
        return texts;
    }

    // Before the window: rows report to it while they go.
    QStringList calls;
    // Passed to the sidebar, and destroyed after the window because members go in reverse order.
    FakePreferences defaults;
    QWidget window;
    // A child of the window, which deletes it.
    AssistSidebarView* sidebar = nullptr;
};

TEST(SidebarView, RowsArePooledAndTheListIsRebuiltOnlyWhenItsRowsChange) {
    SidebarFixture f;
    f.sidebar->update({f.tab("Budget", true), f.group("Research", 2), f.tab("Sources", false, true),
                       f.tab("Notes", false, true)},
                      true, QStringLiteral("ignored while enabled"));
    EXPECT_EQ(f.titles(), (QStringList{"Budget", "[Research]", "Sources", "Notes"}));
    EXPECT_TRUE(f.sidebar->newTabButton()->isEnabled());
    EXPECT_TRUE(f.sidebar->newTabButton()->toolTip().isEmpty());
    // The widgets themselves are kept for comparison, not their texts: the next update changes a
    // title, the selection and the button, but neither the kinds of rows nor their order.
    const QList<QWidget*> before = f.sidebar->arranged();

    f.sidebar->update({f.tab("Budget 2027"), f.group("Research", 2), f.tab("Sources", true, true),
                       f.tab("Notes", false, true)},
                      false, QStringLiteral("8 tabs are open. Close one to start another."));
    EXPECT_EQ(f.sidebar->arranged(), before) << "same rows, same order: only texts and flags change";
    ASSERT_FALSE(f.titles().isEmpty());
    EXPECT_EQ(f.titles().first(), "Budget 2027");
    EXPECT_FALSE(f.sidebar->newTabButton()->isEnabled());
    EXPECT_EQ(f.sidebar->newTabButton()->toolTip(), "8 tabs are open. Close one to start another.");
    // A failed EXPECT lets the test run on, so sizes are asserted before indexing; otherwise a
    // missing row would turn into an access out of range.
    ASSERT_GE(f.sidebar->rows().size(), 2);
    // rows() leaves out the headers: index 1 is "Sources", third in the arranged list. The
    // selection moved there from "Budget", so the bold weight must have moved too.
    EXPECT_EQ(f.sidebar->rows()[1]->titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(f.sidebar->rows()[0]->titleLabel()->font().weight(), QFont::Normal);
    EXPECT_EQ(f.sidebar->rows()[1]->mark()->x() - f.sidebar->rows()[0]->mark()->x(), 16)
        << "grouped tabs indent";

    f.sidebar->update({}, true, std::nullopt);
    EXPECT_TRUE(f.sidebar->arranged().isEmpty());
    EXPECT_TRUE(f.sidebar->rows().isEmpty());
    QTest::mouseClick(f.sidebar->newTabButton(), Qt::LeftButton);
    // Nothing has cleared the list since the start, so this also shows that none of the three
    // updates ran a callback, and that the button works again after being disabled.
    EXPECT_EQ(f.calls, QStringList{"newTab"});
}

TEST(SidebarView, MenusOfATabAndOfAGroup) {
    SidebarFixture f;
    AssistSidebarItem grouped = f.tab("Sources", false, true);
    // These two fields shape the submenu. The plain tab leaves them unset and gets "New Group…"
    // alone, with no separator and no "Remove from Group".
    grouped.currentGroup = QStringLiteral("Research");
    grouped.otherGroups = QStringList{"Trips", "Home"};
    f.sidebar->update({f.tab("Budget"), f.group("Research", 1), grouped}, true, std::nullopt);

    ASSERT_GE(f.sidebar->rows().size(), 2);
    AssistSidebarRow* plain = f.sidebar->rows()[0];
    EXPECT_EQ(SidebarFixture::menuTexts(*plain->menu()),
              (QStringList{"Rename…", "Move to Group", "Close Tab"}));
    ASSERT_GE(plain->menu()->actions().size(), 2);
    QMenu* plainMove = plain->menu()->actions()[1]->menu();
    ASSERT_TRUE(plainMove);
    EXPECT_EQ(SidebarFixture::menuTexts(*plainMove), QStringList{"New Group…"});
    ASSERT_GE(f.sidebar->rows()[1]->menu()->actions().size(), 3);
    QMenu* move = f.sidebar->rows()[1]->menu()->actions()[1]->menu();
    ASSERT_TRUE(move);
    EXPECT_EQ(SidebarFixture::menuTexts(*move),
              (QStringList{"Trips", "Home", "-", "New Group…", "Remove from Group"}));
    ASSERT_GE(move->actions().size(), 5);
    // Index 1 is "Home". The separator takes index 2, which puts "Remove from Group" at 4.
    move->actions()[1]->trigger();
    move->actions()[4]->trigger();
    f.sidebar->rows()[1]->menu()->actions()[2]->trigger();

    ASSERT_FALSE(f.sidebar->headers().isEmpty());
    QMenu* header = f.sidebar->headers()[0]->menu();
    EXPECT_EQ(SidebarFixture::menuTexts(*header),
              (QStringList{"New Tab in This Group", "Rename Group…", "Ungroup", "Close Group…"}));
    // Triggered in menu order without opening the menu, so the last four recorded lines follow the
    // texts checked above.
    for (QAction* action : header->actions()) action->trigger();
    EXPECT_EQ(f.calls,
              (QStringList{"move Sources to Home", "ungroup Sources", "close Sources", "newTabIn Research",
                           "renameGroup Research", "ungroupAll Research", "closeGroup Research"}));
}

TEST(SidebarView, AClickSelectsADoubleClickOnTheTitleRenames) {
    SidebarFixture f;
    f.sidebar->update({f.tab("Budget"), f.group("Research", 0)}, true, std::nullopt);
    ASSERT_FALSE(f.sidebar->rows().isEmpty());
    ASSERT_FALSE(f.sidebar->headers().isEmpty());
    AssistSidebarRow* row = f.sidebar->rows()[0];
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(4, 14));
    QTest::mouseDClick(row, Qt::LeftButton, {}, QPoint(4, 14));
    // The test's double click is the second click of one: outside the title it selects again.
    EXPECT_EQ(f.calls, (QStringList{"select Budget", "select Budget"}));
    EXPECT_FALSE(row->isEditing());

    f.calls.clear();
    // Sent to the row, not to the label, with the title's centre as its position: only the
    // position differs from the double click before.
    QTest::mouseDClick(row, Qt::LeftButton, {}, row->titleLabel()->geometry().center());
    EXPECT_TRUE(row->isEditing());
    // The rename is still open when these clicks start. The exact list below shows that both still
    // act, that neither reports an end of editing, and that the double click did not select as
    // well.
    QTest::mouseClick(f.sidebar->headers()[0], Qt::LeftButton);
    QTest::mouseClick(row->closeButton(), Qt::LeftButton);
    EXPECT_EQ(f.calls, (QStringList{"toggle Research", "close Budget"})) << "on the title it renames instead";
}

TEST(SidebarView, AFocusedTabRowIsChosenWithSpaceOrReturnAndShowsItsMenu) {
    SidebarFixture f;
    f.sidebar->update({f.tab("Budget"), f.tab("Travel")}, true, std::nullopt);
    f.window.activateWindow();
    // Qt gives keyboard focus only to a widget in the active window, so the row can be focused
    // only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    ASSERT_GE(f.sidebar->rows().size(), 2);
    // The second row, so that a key acting on the first one would show up as "select Budget".
    AssistSidebarRow* row = f.sidebar->rows()[1];
    row->setFocus(Qt::TabFocusReason);
    // Key_Return is the main key and Key_Enter the one on the keypad; Qt reports them as different
    // keys.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(row, key);
    EXPECT_EQ(f.calls, (QStringList{"select Travel", "select Travel", "select Travel"}));
    // The keyboard's menu key opens the row's menu under its title.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, row->rect().center(),
                              row->mapToGlobal(row->rect().center()));
    QApplication::sendEvent(row, &menuKey);
    // sendEvent returns only once the event is handled, so a menu that blocked until it was closed
    // would never let the test get here.
    EXPECT_TRUE(row->menu()->isVisible());
    // The event carries the row's centre, yet the menu belongs at the title's left edge and the
    // row's bottom: for a keyboard request that point is not used.
    EXPECT_EQ(row->menu()->pos(), row->mapToGlobal(QPoint(row->titleLabel()->x(), row->height())));
    row->menu()->close();
}

TEST(SidebarView, ReturnCommitsTheTextAsTypedAndEscapeCancels) {
    SidebarFixture f;
    f.sidebar->update({f.tab("Budget")}, true, std::nullopt);
    ASSERT_FALSE(f.sidebar->rows().isEmpty());
    AssistSidebarRow* row = f.sidebar->rows()[0];
    f.window.activateWindow();
    row->beginEditing();
    // The whole title is selected, so typing replaces it: further down, " Plan " gives ' Plan '
    // and not 'Budget Plan '.
    EXPECT_EQ(row->editor()->selectedText(), "Budget");
    QTest::keyClick(row->editor(), Qt::Key_Escape);
    EXPECT_FALSE(row->isEditing());
    EXPECT_EQ(row->titleLabel()->fullText(), "Budget");
    // Escape reports that editing ended, and no rename.
    EXPECT_EQ(f.calls, QStringList{"editingEnded"});

    f.calls.clear();
    ASSERT_FALSE(row->menu()->actions().isEmpty());
    // The first action is "Rename…", the other way into the editor besides beginEditing().
    row->menu()->actions()[0]->trigger();
    QTest::keyClicks(row->editor(), " Plan ");
    QTest::keyClick(row->editor(), Qt::Key_Return);
    // The end of editing is reported before the new name, and the spaces arrive untrimmed.
    EXPECT_EQ(f.calls, (QStringList{"editingEnded", "rename Budget to ' Plan '"}));
    EXPECT_EQ(row->titleLabel()->fullText(), "Budget") << "the label waits for the conversations' answer";
}

TEST(SidebarView, WhatAssistiveTechnologyReads) {
    SidebarFixture f;
    AssistSidebarItem asking = f.tab("Budget", true);
    asking.asking = true;
    // The tab counts are taken from the items, not from the rows: "Research" reads as 1 tab though
    // no tab follows it. The values 1 and 0 cover the singular and the plural.
    f.sidebar->update({asking, f.group("Research", 1), f.group("Trips", 0, true)}, true, std::nullopt);
    EXPECT_EQ(f.sidebar->accessibleName(), "Conversations");
    ASSERT_FALSE(f.sidebar->rows().isEmpty());
    ASSERT_GE(f.sidebar->headers().size(), 2);
    EXPECT_EQ(f.sidebar->rows()[0]->accessibleName(), "Budget, asking");
    EXPECT_EQ(f.sidebar->headers()[0]->accessibleName(), "Research group, 1 tab");
    EXPECT_EQ(f.sidebar->headers()[1]->accessibleName(), "Trips group, 0 tabs");
    // Names what a press will do, not the present state: the group is collapsed, so it says
    // "Expand".
    EXPECT_EQ(f.sidebar->headers()[1]->disclosure()->accessibleName(), "Expand");
    EXPECT_EQ(f.sidebar->rows()[0]->closeButton()->accessibleName(), "Close conversation");

    // Qt keeps the interface it returns, so the test must not delete it.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(f.sidebar->rows()[0]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::RadioButton);
    EXPECT_TRUE(row->state().checked);
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(f.sidebar->headers()[1]);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_TRUE(header->state().expandable);
    EXPECT_FALSE(header->state().expanded);
    // A press from assistive technology has to reach the same callbacks as a mouse click, without
    // any mouse event.
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.calls, (QStringList{"toggle Trips", "select Budget"}));
}

// Has no expectations of its own; it lays out the states worth seeing together and saves the
// picture. The collapsed group states 3 tabs but none are passed for it, as the caller decides
// which rows are listed.
TEST(SidebarViewPictures, GroupsOpenAndCollapsed) {
    SidebarFixture f;
    AssistSidebarItem asking = f.tab("Flight options to Lisbon", false, true);
    asking.asking = true;
    f.sidebar->update(
        {f.tab("Quarterly report summary", true), f.tab("Release notes draft"), f.group("Travel", 2), asking,
         f.tab("Hotel shortlist", false, true), f.group("Research archive with a long name", 3, true)},
        true, std::nullopt);
    // Lets pending layout and painting finish, so the picture shows the updated rows.
    QApplication::processEvents();
    saveScreenshots(f.window, "assist-sidebar");
}

}  // namespace
}  // namespace quenmar::test
