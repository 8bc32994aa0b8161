// The Assist window by keyboard, by screen reader and with a large font: Tab's way through the window in
// reading order, the question box's own keys, "+" from the keyboard, names and the window's role, and the
// window on a small screen at one and a half times the font. (The status line told to readers needs a
// desktop's accessibility: ScreenReaderDesktopTest in tests/app/shell.)

#include "AssistWindowSteps.h"
#include "AssistWindowUiFixture.h"

#include "app/assistwindow/views/AssistChoiceSheet.h"
#include "app/assistwindow/views/AssistCircleButton.h"
#include "app/assistwindow/views/AssistFooterArea.h"
#include "app/assistwindow/views/AssistRenamePrompt.h"
#include "app/assistwindow/views/AssistSidebarView.h"
#include "app/assistwindow/views/AssistSuggestionsView.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/assistwindow/views/AssistWindowTabHost.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace assist_window_keyboard_ui_test {
namespace {

// A conversation with something in every region: two tabs in the sidebar, a question with its activity,
// an answer with evidence and a note, chips for a system, the model and a file, web search.
void fill(AssistWindowUiFixture& f) {
    // The calls below supply the names that the Tab test lists: the chips give systemChip,
    // modelChip and filesChip, the web toggle gives webButton, and the two sidebar items give two
    // pairs of sidebarRow and rowClose. Whoever adds or drops something here has to change that
    // list too.
    f.c().showChat("llama3.1:8b", false, true);
    f.c().setChips({{"pg", "orders-db"}}, {}, "llama3.1:8b", {"notes.txt"}, {"notes.txt"}, {});
    f.c().configureWebToggle(true, true, "Web search is on for this conversation. Click to turn it off.");
    f.c().submit("Why did checkout get slower?");
    f.c().showStep(progress("running", "SELECT count(*) FROM orders"));
    f.c().appendAnswer("Row locks last longer.", contextAt(0.3), "Read from orders-db.", "",
                       "F1 lock waits: 38% of sessions");
    f.c().setUsesSidebar(true);
    AssistSidebarItem first;
    first.title = "Checkout";
    first.selected = true;
    // No test in this file presses a row, so the callbacks only have to be there. The copy below
    // takes both along.
    first.select = [] {};
    first.close = [] {};
    AssistSidebarItem second = first;
    second.title = "Deploys";
    second.selected = false;
    // Handed straight to the window, so no owner is needed to work out the items.
    f.window->updateSidebar({first, second}, true, std::nullopt);
    // Lets queued work finish before a test walks or measures the window.
    f.settle();
}

TEST(AssistWindowKeyboard, TabReachesEveryControlInReadingOrderAndEachHasAName) {
    AssistWindowUiFixture f;
    fill(f);
    const KeyboardWalk forwards = walkByTab(*f.window);
    // The Tab order is a ring, so both this walk and the backward one go through fromTopLeft
    // before their names are compared.
    const QList<QWidget*> cycle = fromTopLeft(*f.window, forwards.reached);
    EXPECT_EQ(KeyboardWalk::objectNames(cycle),
              (QStringList{"sidebarNewTab", "sidebarRow",   "rowClose",     "sidebarRow",   "rowClose",
                           "transcript",    "messageLabel", "messageLabel", "disclosure",   "readerView",
                           "disclosure",    "messageLabel", "composerPlus", "composerText", "webButton",
                           "sendButton",    "systemChip",   "modelChip",    "filesChip",    "detailPopup",
                           "exportButton",  "closeButton"}));
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // offending names.
    EXPECT_EQ(outOfReadingOrder(*f.window, cycle), QStringList{});
    EXPECT_EQ(KeyboardWalk::objectNames(forwards.unreachable), QStringList{});
    EXPECT_EQ(KeyboardWalk::objectNames(forwards.unnamed), QStringList{});
    // Combo boxes are named for what they choose, not by the choice they show.
    EXPECT_EQ(accessibleName(*f.window->footerArea()->detailPopup()), "Answer length");

    // Shift+Tab goes the same way back.
    QList<QWidget*> backwards = walkByTab(*f.window, true).reached;
    // Shift+Tab meets the same widgets last to first; turned round, the list must match the
    // forward one.
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(KeyboardWalk::objectNames(fromTopLeft(*f.window, backwards)), KeyboardWalk::objectNames(cycle));
}

TEST(AssistWindowKeyboard, TabLeavesTheQuestionBoxUnlessTheSlashListTakesIt) {
    struct Case {
        const char* what;
        QString typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString focusedAfter;
        QString textAfter;
    };
    // Plain Tab goes on to webButton and Shift+Tab back to composerPlus, the neighbours of
    // composerText in the walk above. After "/hel" the open list takes Tab for itself: the text is
    // completed to "/help" and the focus stays. Shift+Return also stays and adds a line break
    // instead of sending.
    const Case cases[] = {
        {"Tab", "Why?", Qt::Key_Tab, Qt::NoModifier, "webButton", "Why?"},
        {"Shift+Tab", "Why?", Qt::Key_Backtab, Qt::ShiftModifier, "composerPlus", "Why?"},
        {"Tab on the \"/\" list", "/hel", Qt::Key_Tab, Qt::NoModifier, "composerText", "/help"},
        {"Shift+Return", "Why?", Qt::Key_Return, Qt::ShiftModifier, "composerText", "Why?\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh window for each case, so no text or focus carries over.
        AssistWindowUiFixture f;
        fill(f);
        f.window->activateWindow();
        // Keyboard focus needs an active window; without one the focus checks below would fail for
        // the wrong reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.window));
        QWidget* text = f.window->composerArea()->composer()->textEdit();
        text->setFocus();
        QTest::keyClicks(text, k.typed);
        QTest::keyClick(text, k.key, k.modifiers);
        // Guards the objectName call on the next line.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), k.focusedAfter);
        // Trimming lets a blank after a completed command pass, but it also drops the line break
        // of the Shift+Return case, so that is checked separately below.
        EXPECT_EQ(f.window->composerText().trimmed(), k.textAfter.trimmed());
        EXPECT_FALSE(f.window->composerText().contains('\t'));
        EXPECT_EQ(f.window->composerText().contains('\n'), k.textAfter.contains('\n'));
    }
}

TEST(AssistWindowKeyboard, CtrlTabInTheQuestionBoxStepsToTheNextTab) {
    AssistWindowUiFixture first;
    AssistWindowUiFixture second;
    // Declared after both fixtures, so the host goes first, while the windows it holds still
    // exist.
    AssistWindowTabHost host;
    first.c().showChat("llama3", false, false);
    second.c().showChat("llama3", false, false);
    first.window->show();
    host.addTab(second.window, first.window);
    // Selected explicitly, so that the step to the second window is a real change whatever addTab
    // left selected.
    host.selectTab(first.window);
    // Once grouped, the tabs live in the host's window, so that is the one to activate.
    QWidget* group = host.groupWindows().first();
    group->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(group));
    QWidget* text = first.window->composerArea()->composer()->textEdit();
    text->setFocus();
    QTest::keyClicks(text, "Why?");
    QTest::keyClick(text, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(host.isSelectedTab(second.window));
    // The key was used up by the step: no tab character went into the question and the text was
    // not lost.
    EXPECT_EQ(first.window->composerText(), "Why?");
    // The group window is a window to a screen reader too.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(group)->role(), QAccessible::Window);
}

TEST(AssistWindowKeyboard, PlusTakesTheFocusAndOpensItsMenuWithSpaceOrReturn) {
    AssistWindowUiFixture f;
    fill(f);
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window));
    QToolButton* plus = f.window->composerArea()->composer()->plusButton();
    QWidget* text = f.window->composerArea()->composer()->textEdit();
    // Return and Enter are separate keys in Qt, the second one usually on the keypad, so both are
    // tried.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // Each round starts in the text box again, so that "+" gets its focus from Shift+Tab and
        // not from the round before.
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(plus->hasFocus());
        // The key press has to return with the menu still open, because the test goes on to look
        // at it; a menu that blocked until it was closed would hang here.
        QTest::keyClick(plus, key);
        // Null when no popup is open and also when the popup is not a menu, so one check covers
        // both.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu open";
        // The keyboard goes on in the menu, from its first entry.
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->text(), "Add files…");
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // Closing the menu must hand the focus back, or a keyboard user would lose their place.
        EXPECT_TRUE(plus->hasFocus());
    }
    // A click opens it with nothing chosen, and leaves the focus where it was.
    text->setFocus();
    QTest::mouseClick(plus, Qt::LeftButton);
    auto* clicked = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(clicked, nullptr);
    // No entry is highlighted after a click, unlike after a key, where the first one is.
    EXPECT_EQ(clicked->activeAction(), nullptr);
    // An open popup would take the input of whatever runs next.
    clicked->close();
}

TEST(AssistWindowKeyboard, ButtonsActOnReturn) {
    AssistWindowUiFixture f;
    // A finished task result is shown here because the test needs the Copy button.
    f.c().showResult(taskResult(AssistTask::explain), false);
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window));
    QPushButton* copy = f.window->footerArea()->copyButton();
    copy->setFocus();
    QTest::keyClick(copy, Qt::Key_Return);
    // Any stored string shows that the press got through; its content does not matter here.
    EXPECT_NE(f.pasteboard.storedString(), std::nullopt) << "Copy was not pressed";
    QPushButton* close = f.window->footerArea()->closeButton();
    close->setFocus();
    // Keypad Enter arrives with KeypadModifier, so a button that accepted only unmodified keys
    // would miss it.
    QTest::keyClick(close, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(f.window->isVisible());
}

TEST(AssistWindowKeyboard, TheWindowIsAWindowToScreenReaders) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(f.window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    // Compared with the title itself, not a fixed text, so the two cannot drift apart.
    EXPECT_EQ(window->text(QAccessible::Name), f.window->windowTitle());
}

TEST(AssistWindowKeyboard, FitsSmallScreensAndClipsNothingAtALargerFont) {
    struct Case {
        const char* what;
        QRect screen;
        // The screen without its panel: the top 27 rows are taken, and 27 + 693 = 720.
        QRect available;
        double fontScale;
    };
    // 1280 × 720 under a panel is the smaller of the two small screens in both directions: what fits it fits
    // 1366 × 768 too. (The test's own screen, 1280 × 800, holds it.)
    const Case cases[] = {
        {"1280 × 720", QRect(0, 0, 1280, 720), QRect(0, 27, 1280, 693), 1.0},
        {"1280 × 720, font × 1.5", QRect(0, 0, 1280, 720), QRect(0, 27, 1280, 693), 1.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Declared before the fixture, so the widgets are built with the scaled font and are gone
        // before this object is.
        const ScaledApplicationFont font(k.fontScale);
        {
            AssistWindowUiFixture f;
            // Must be set before present(), so that the window is placed by this screen and not by
            // the test's own.
            f.screens.all = {{k.screen, k.available}};
            f.screens.at = k.available.center();
            fill(f);
            f.c().present();
            f.settle();
            // frameGeometry includes the title bar and borders, which have to fit as well.
            const QRect frame = f.window->frameGeometry();
            EXPECT_TRUE(k.available.contains(frame)) << "frame at " << frame.x() << "," << frame.y() << ", "
                                                     << frame.width() << " × " << frame.height();
            // A frame that fits is not enough: content that needs more room than the screen has
            // would be squeezed, so the smallest size is checked too.
            EXPECT_LE(f.window->minimumSizeHint().height(), k.available.height());
            EXPECT_LE(f.window->minimumSizeHint().width(), k.available.width());
            EXPECT_EQ(clippedViews(*f.window), QStringList{});
        }
    }
}

TEST(AssistWindowKeyboard, TheSheetsNameTheirFieldsAndGrowWithTheFont) {
    const ScaledApplicationFont font(1.5);
    AssistRenamePromptDialog rename("Checkout", "Rename Tab", "The name shown in the tab.");
    AssistChoiceSheet choice({"Which one?", "Quenmar did not guess.", {{"Search this"}, {"Cancel"}}},
                             {"orders-db", "billing-db", "audit-db", "staging-db"});
    // Handled through their common base, so both sheets pass the same checks.
    for (QDialog* sheet : QList<QDialog*>{&rename, &choice}) {
        SCOPED_TRACE(sheet->objectName().toStdString());
        // Shown first, because hidden widgets take no focus and the walk would find nothing.
        sheet->show();
        const KeyboardWalk walk = walkByTab(*sheet);
        EXPECT_EQ(KeyboardWalk::objectNames(walk.unnamed), QStringList{});
        EXPECT_EQ(KeyboardWalk::objectNames(walk.unreachable), QStringList{});
        EXPECT_EQ(clippedViews(*sheet), QStringList{});
        // Hidden again so that it does not compete with the next sheet for the focus.
        sheet->hide();
    }
    // The field is named by the prompt's title and the list by the question asked, not by the
    // value each one holds.
    EXPECT_EQ(accessibleName(*rename.field()), "Rename Tab");
    EXPECT_EQ(accessibleName(*choice.list()), "Which one?");
}

// Return answers a choice sheet as it answers an alert: with its first button, never a destructive one.
TEST(AssistWindowKeyboard, AChoiceSheetsReturnIsNeverADestructiveButton) {
    const struct {
        const char* name;
        QList<ui::AlertButton> buttons;
        // An index into buttons, and also the number in the button's object name.
        int defaultButton;
    } cases[] = {
        {"the first", {{"Search this"}, {"Cancel"}}, 0},
        {"Cancel before a destructive first", {{"Forget it", true}, {"Cancel"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssistChoiceSheet choice({"Which one?", {}, c.buttons}, {"orders-db", "billing-db"});
        const auto buttons = choice.findChildren<QPushButton*>();
        // With a button missing, the loop below could pass without ever meeting the default one.
        ASSERT_EQ(buttons.size(), c.buttons.size());
        // Each button is checked both ways, so exactly one may be the default. In the second case
        // alertButton0 must not be, since it is destructive, and alertButton1 must be.
        for (QPushButton* button : buttons)
            EXPECT_EQ(button->isDefault(),
                      button->objectName() == QStringLiteral("alertButton%1").arg(c.defaultButton))
                << button->objectName().toStdString();
    }
}

TEST(AssistWindowKeyboard, Screenshots) {
    const ScaledApplicationFont font(1.5);
    {
        AssistWindowUiFixture f;
        fill(f);
        // Undoes what fill switched on, leaving the conversation without the sidebar.
        f.c().setUsesSidebar(false);
        // Away from the screen's right edge, so that the menu opens at "+" rather than pushed aside.
        f.window->move(40, 20);
        f.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.window));
        QToolButton* plus = f.window->composerArea()->composer()->plusButton();
        // Focus by Tab, as styles may draw the focus mark only when the keyboard brought it.
        plus->setFocus(Qt::TabFocusReason);
        saveScreenshots(*f.window, "assist-window-plus-focus-large-font");
        saveScreenshotsWithMenu(
            *f.window,
            [plus] {
                // Set again so that the key finds the button whatever the first pictures did to
                // the focus.
                plus->setFocus(Qt::TabFocusReason);
                QTest::keyClick(plus, Qt::Key_Space);
                return qobject_cast<QMenu*>(QApplication::activePopupWidget());
            },
            "assist-window-plus-menu-large-font");
    }
}

}  // namespace
}  // namespace assist_window_keyboard_ui_test
}  // namespace quenmar::test
