// The knowledge pane's widget as its controller drives it: the list and its selection, buttons shown,
// hidden and wrapped in their row, the reason note, the progress row, the status line, the menus with
// their reason lines, and its pictures.

#include "app/knowledge/views/KnowledgePaneWidget.h"

#include "app/knowledge/views/KnowledgePane.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/ui/FakeDialogs.h"

#include "app/ui/views/FlowRow.h"
#include "app/ui/views/SpinningIndicator.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using B = KnowledgeButton;

// Calls KnowledgePaneWidget the way its controller would and checks what the user then sees and
// can do. Most tests share a fixture that shows the pane and records the actions coming back from
// it. A test pushes rows, button looks, progress or a menu into the pane, lets the events settle
// where layout or visibility matters, and looks up the child widgets by object name. Two tests
// follow the keyboard focus through the pane's busy states and therefore need a window that is
// really active. The last test builds the pane through its factory instead.
const QStringList threeSources{
    QStringLiteral("postgresql-docs   Bundle   PostgreSQL 16 and 17   2,140 pages, 18,320 sections   model "
                   "built-in   shipped with the app"),
    QStringLiteral(
        "team-notes   Documents   Your own documents   84 documents, 1,204 sections   model built-in"),
    QStringLiteral(
        "ops-wiki   Confluence   Confluence pages of wiki.example   412 pages, 5,980 sections   model "
        "built-in"),
};

// Holds a shown pane and records three of its actions, so that a test can tell what the user's
// input reported from what the test itself pushed in.
class KnowledgePaneUiTest : public ::testing::Test {
protected:
    // Sets only the actions that the tests count; the rest keep their default values, so a test
    // that triggers another one has to set it first.
    KnowledgePaneUiTest() {
        KnowledgePaneView::Actions actions;
        actions.select = [this](int row) { selected.append(row); };
        actions.stop = [this] { ++stops; };
        actions.more = [this] { ++mores; };
        pane.setActions(actions);
        pane.show();
    }
    // Runs while the pane still exists, since members are destroyed after this body; events left
    // over from a test are handled before the pane goes.
    ~KnowledgePaneUiTest() override { QApplication::processEvents(); }

    template <class T>
    T* find(const char* name) {
        return child<T>(&pane, QString::fromLatin1(name));
    }
    // Handling an event can post another, such as a new layout after a widget is hidden, so one
    // round might not be enough.
    void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    KnowledgePaneWidget pane;
    QList<int> selected;
    int stops = 0;
    int mores = 0;
};

TEST_F(KnowledgePaneUiTest, RowsAreShownWithoutReportingAndTheUsersChoiceIsReported) {
    // The second argument is the row to select.
    pane.showRows(threeSources, 2);
    auto* list = find<QListWidget>("sourceList");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(selected.isEmpty()) << "a selection the controller made is not reported back";
    list->setCurrentRow(0);
    EXPECT_EQ(selected, QList<int>{0});
    // Here -1 means no selection. Emptying the list also takes away the current row, and the
    // recorded list must still hold just the user's 0.
    pane.showRows({}, -1);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(selected, QList<int>{0});

    pane.setListHeight(138);
    EXPECT_EQ(list->height(), 138);
}

TEST_F(KnowledgePaneUiTest, LabelsHideWhileEmptyAndButtonsFollowTheirLooks) {
    pane.showDetail(QString());
    pane.showActionNote(QString());
    pane.showStatus({});
    settle();
    // isHidden() asks whether the label itself was hidden, whatever the state of its parents.
    for (const char* label : {"detail", "actionNote", "statusLabel"})
        EXPECT_TRUE(find<QLabel>(label)->isHidden()) << label;
    pane.showStatus({QStringLiteral("The engine could not be started."), ui::Tone::red});
    pane.showActionNote(
        QStringLiteral("A load, rebuild or other action is running. It can be used when that ends."));
    settle();
    EXPECT_FALSE(find<QLabel>("statusLabel")->isHidden());
    EXPECT_FALSE(find<QLabel>("actionNote")->isHidden());

    // The values say whether the button is shown, whether it is enabled, and its tool tip. Test is
    // therefore visible but off, with the reason as its tip, and Update is hidden although
    // enabled.
    pane.showButton(B::test, {true, false, QStringLiteral("Decided by your organization.")});
    pane.showButton(B::update, {false, true, QString()});
    auto* test = find<QPushButton>("testSourceButton");
    EXPECT_FALSE(test->isEnabled());
    EXPECT_EQ(test->toolTip(), "Decided by your organization.");
    EXPECT_TRUE(find<QPushButton>("updateButton")->isHidden());
    find<QPushButton>("moreButton")->click();
    EXPECT_EQ(mores, 1);
}

TEST_F(KnowledgePaneUiTest, TheButtonRowWrapsWithinThePane) {
    for (B button : {B::addSource, B::update, B::test, B::remove, B::more, B::replace})
        pane.showButton(button, {true, true, QString()});
    settle();
    auto* row = find<ui::FlowRow>("buttonRow");
    auto* add = find<QPushButton>("addSourceButton");
    auto* replace = find<QPushButton>("replaceButton");
    EXPECT_LE(row->width(), 520);
    // Checks every button and not just the row, because a button could stick out of a row that
    // itself has the right width.
    for (QPushButton* button : row->findChildren<QPushButton*>())
        EXPECT_LE(button->geometry().right(), 520) << button->objectName().toStdString();
    EXPECT_GT(replace->y(), add->y()) << "six buttons take two lines";
    EXPECT_GE(row->height(), 2 * add->height());

    // Leaves four of the six buttons. Hidden ones must give up their space, or the row would keep
    // its second line.
    pane.showButton(B::replace, {false, true, QString()});
    pane.showButton(B::update, {false, true, QString()});
    settle();
    EXPECT_EQ(row->height(), add->height()) << "the row shrinks back to one line";
}

TEST_F(KnowledgePaneUiTest, TheProgressRowShowsOnlyWhileALoadRuns) {
    auto* progressRow = find<QWidget>("progressRow");
    auto* stop = find<QPushButton>("stopButton");
    // The row must start hidden, before showProgress has ever been called.
    EXPECT_TRUE(progressRow->isHidden());
    pane.showProgress({QStringLiteral("Reading documents: 12 of 84"), true, true, true});
    settle();
    EXPECT_FALSE(progressRow->isHidden());
    EXPECT_TRUE(find<ui::SpinningIndicator>("spinner")->isSpinning());
    stop->click();
    EXPECT_EQ(stops, 1);
    // Compared with the call above only the text and the last flag change, so it is this flag that
    // turns Stop off while the row stays visible.
    pane.showProgress({QStringLiteral("Stopping…"), true, true, false});
    EXPECT_FALSE(stop->isEnabled());
    // A default value means that no load is running: the row is hidden and the spinner stops.
    pane.showProgress({});
    settle();
    EXPECT_TRUE(progressRow->isHidden());
    EXPECT_FALSE(find<ui::SpinningIndicator>("spinner")->isSpinning());
}

// A sheet opened from a button keeps the pane busy, which disables its buttons: once the sheet closes, the
// button that opened it has the focus again, not the next one that stayed enabled (More…).
TEST_F(KnowledgePaneUiTest, TheButtonThatOpenedASheetHasTheFocusWhenItCloses) {
    // More is left out because it stays enabled and so is where Qt could move the focus when the
    // focused button is disabled.
    const QList<B> busy{B::addSource, B::update, B::test, B::remove};
    for (B button : busy) pane.showButton(button, {true, true, QString()});
    pane.showButton(B::more, {true, true, QString()});
    pane.activateWindow();
    // Focus can be observed only in the active window, so the test waits for it and ends here if
    // the window system never activates the pane.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    auto* add = find<QPushButton>("addSourceButton");
    add->setFocus(Qt::TabFocusReason);

    // Disabling the button that has the focus makes Qt move the focus on; the pane has to remember
    // that Add had it.
    for (B button : busy) pane.showButton(button, {true, false, QString()});
    QWidget sheet;
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // The buttons come back while the sheet is still the active window, so the pane must restore
    // its own focus without being active.
    for (B button : busy) pane.showButton(button, {true, true, QString()});
    sheet.close();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    EXPECT_EQ(QApplication::focusWidget(), add);
}

// Stop pressed from the keyboard is off while the load stops and hidden after it: the focus waits on the
// spinner, then comes back to the button that started the load; before, Qt handed it on down the pane.
TEST_F(KnowledgePaneUiTest, StopFromTheKeyboardGivesTheFocusBackToTheButtonThatStartedTheLoad) {
    // Here More goes off too, so no action button can take the focus while the load runs.
    const QList<B> busy{B::addSource, B::update, B::test, B::remove, B::more};
    for (B button : busy) pane.showButton(button, {true, true, QString()});
    pane.showStatus({QStringLiteral("Loaded."), ui::Tone::secondary});
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    auto* update = find<QPushButton>("updateButton");
    // Update stands for the button that started the load. It is not the first in the row, so a
    // focus that merely fell to the first enabled button would be noticed.
    update->setFocus(Qt::TabFocusReason);
    // The controller's order: the buttons go off, then the progress row shows.
    for (B button : busy) pane.showButton(button, {true, false, QString()});
    pane.showProgress({QStringLiteral("Loading docs…"), true, true, true});
    auto* stop = find<QPushButton>("stopButton");
    stop->setFocus(Qt::TabFocusReason);
    // Space presses the focused button, so Stop still has the focus when the next call disables
    // it.
    QTest::keyClick(stop, Qt::Key_Space);
    EXPECT_EQ(stops, 1);
    pane.showProgress({QStringLiteral("Stopping…"), true, true, false});
    // Checked before the buttons come back: the spinner holds the focus in between, so that it
    // does not move on down the pane.
    EXPECT_EQ(QApplication::focusWidget(), find<ui::SpinningIndicator>("spinner"));
    // The buttons are enabled before the progress row is hidden, so Update can take the focus
    // again when the spinner goes away.
    for (B button : busy) pane.showButton(button, {true, true, QString()});
    pane.showProgress({});
    settle();
    EXPECT_EQ(QApplication::focusWidget(), update);
}

TEST_F(KnowledgePaneUiTest, AMenuPutsEachReasonUnderItsItem) {
    int picked = 0;
    // An entry holds its title, whether it is enabled, its tool tip, the reason shown under it,
    // and what it runs. The second entry would add 100, so running it by mistake could not be
    // taken for the first one's 1. The third is disabled without a reason and must not get an
    // empty line.
    const KnowledgeMenu entries{
        {QStringLiteral("Documents (files or folders)…"),
         true,
         QStringLiteral("Your own files."),
         {},
         [&] { ++picked; }},
        {QStringLiteral("Official documentation (PostgreSQL)…"), false,
         QStringLiteral("The PostgreSQL documentation is included with this build."),
         QStringLiteral("The PostgreSQL documentation is included with this build."), [&] { picked += 100; }},
        {QStringLiteral("Existing knowledge bundle…"), false, QString(), QString(), {}},
    };
    // Returns while the menu is still open, which lets the test inspect it and trigger its items.
    pane.popUpMenu(B::addSource, entries);
    QMenu* menu = pane.openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->toolTipsVisible());
    const QList<QAction*> items = menu->actions();
    // Three entries and one reason line make four actions: the reason sits at index 2 and pushes
    // the third entry to index 3.
    ASSERT_EQ(items.size(), 4) << "one reason line, after the second item only";
    EXPECT_EQ(items[0]->toolTip(), "Your own files.");
    EXPECT_FALSE(items[1]->isEnabled());
    auto* reason = qobject_cast<QWidgetAction*>(items[2]);
    ASSERT_NE(reason, nullptr);
    // The reason line is an action of the menu as well, so it is disabled to keep it from being
    // chosen.
    EXPECT_FALSE(reason->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(reason->defaultWidget())->text(),
              "The PostgreSQL documentation is included with this build.");
    EXPECT_GE(reason->defaultWidget()->contentsMargins().left(), 11);
    EXPECT_FALSE(items[3]->isEnabled());
    // Triggering a disabled action does nothing in Qt, so only the next line's trigger counts.
    items[1]->trigger();
    items[0]->trigger();
    EXPECT_EQ(picked, 1) << "a disabled item runs nothing";
    menu->close();
}

TEST_F(KnowledgePaneUiTest, Pictures) {
    // As the controller leaves it without a selection.
    for (B button : {B::update, B::test, B::remove}) pane.showButton(button, {false, true, QString()});
    pane.showStatus({QStringLiteral("No knowledge sources yet. Choose Add Source…"), ui::Tone::secondary});
    settle();
    // Resized after settling, so that the size hint already leaves out the hidden buttons and
    // empty labels.
    pane.resize(pane.sizeHint());
    saveScreenshots(pane, QStringLiteral("knowledge-pane-empty"));

    pane.showRows(threeSources, 2);
    pane.setListHeight(72);
    pane.showDetail(
        QStringLiteral("Name: ops-wiki\nKind: Confluence\nDocuments: Confluence wiki pages\nSize: 412 pages, "
                       "5,980 sections\n"
                       "Last import: Mar 5, 2025 at 2:14 PM\nWiki: https://wiki.example/confluence, signed "
                       "in with a personal "
                       "access token\nSpaces: OPS, DEV\nWhere: on this computer\nModel: built-in, checked"));
    // All five buttons stay visible but off, each with the same reason as its tool tip that the
    // note below them spells out.
    for (B button : {B::addSource, B::update, B::test, B::remove, B::more})
        pane.showButton(button, {true, false,
                                 QStringLiteral("A load, rebuild or other action is running. It can be "
                                                "used when that ends.")});
    pane.showActionNote(
        QStringLiteral("A load, rebuild or other action is running. It can be used when that ends."));
    pane.showProgress({QStringLiteral("Reading documents: 12 of 84"), true, true, true});
    pane.showStatus({QStringLiteral("3 sources."), ui::Tone::secondary});
    settle();
    pane.resize(pane.sizeHint());
    // Every line of the wrapping labels has room: the detail's last line is drawn whole.
    auto* detail = find<QLabel>("detail");
    // A wrapping label needs more height the narrower it is, so the height is compared with what
    // the label needs at its actual width. Less than that would cut off the last line.
    EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
    saveScreenshots(pane, QStringLiteral("knowledge-pane"));
}

// Checks what the factory hands to the page: the right widget type, the page as its parent, and a
// panel to go with it.
TEST(KnowledgePaneFactory, MakesThePaneWithTheControllerAsItsHelpPanel) {
    auto runs = std::make_shared<quenmar::testing::FakeExtensionRuns>();
    FakeClock clock;
    FakePreferences preferences;
    FakeDialogs dialogs;
    // Declared last of the objects the pane uses, so it is destroyed first and takes its child,
    // the pane's widget, with it while the fakes still exist.
    QWidget page;
    const ExtensionsPage::Pane pane = knowledgePaneFactory({runs, clock, dialogs, {}}, preferences)(&page);
    ASSERT_NE(qobject_cast<KnowledgePaneWidget*>(pane.widget), nullptr);
    EXPECT_EQ(pane.widget->parentWidget(), &page);
    EXPECT_NE(pane.panel, nullptr);
}

}  // namespace
}  // namespace quenmar::test
