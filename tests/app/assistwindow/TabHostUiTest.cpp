// The tab host of this desktop: pages moving between windows of their own and group windows, the bar, the
// keys that step through it, and the Assist window handing its window operations over while it is a tab.

#include "AssistWindowUiFixture.h"

#include "app/assistwindow/views/AssistWindowTabHost.h"
#include "support/widgets/WidgetTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

struct Pages {
    Pages() {
        for (const char* name : {"a", "b", "c"}) {
            auto page = std::make_unique<QWidget>();
            page->setObjectName(name);
            page->setWindowTitle(QStringLiteral("Tab ") + name);
            page->setGeometry(100, 120, 500, 400);
            widgets.push_back(std::move(page));
        }
    }
    QWidget* operator[](int i) const { return widgets[std::size_t(i)].get(); }
    std::vector<std::unique_ptr<QWidget>> widgets;
};

QStringList tabTexts(const QTabBar& bar) {
    QStringList texts;
    for (int i = 0; i < bar.count(); ++i) texts << bar.tabText(i);
    return texts;
}

QTabBar* barOf(AssistWindowTabHost& host, QObject* page) {
    return child<QTabBar>(qobject_cast<QWidget*>(host.windowOf(page)), QStringLiteral("tabBar"));
}

TEST(TabHost, PagesJoinAGroupWindowAndLeaveItAsWindowsOfTheirOwn) {
    Pages pages;
    auto host = std::make_unique<AssistWindowTabHost>();
    pages[0]->show();
    const QRect anchorFrame = host->frame(pages[0]);
    host->addTab(pages[1], pages[0]);
    host->addTab(pages[2], pages[1]);

    ASSERT_EQ(host->groupWindows().size(), 1);
    QWidget* group = host->groupWindows().first();
    EXPECT_TRUE(group->isVisible()) << "the anchor was shown, so its group is";
    EXPECT_EQ(host->frame(pages[1]), anchorFrame) << "the group takes the anchor's frame";
    EXPECT_EQ(host->tabGroup(pages[0]), (QList<QObject*>{pages[0], pages[1], pages[2]}));
    EXPECT_EQ(tabTexts(*barOf(*host, pages[0])), (QStringList{"Tab a", "Tab b", "Tab c"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host->windowOf(pages[i]), group);
        EXPECT_FALSE(pages[i]->isWindow());
        EXPECT_TRUE(host->tabBarShown(pages[i]));
    }
    EXPECT_TRUE(host->isVisible(pages[0]));
    EXPECT_FALSE(host->isVisible(pages[1])) << "only the selected tab counts as visible";

    host->setPageTitle(pages[1], QStringLiteral("Renamed"));
    host->selectTab(pages[1]);
    EXPECT_EQ(group->windowTitle(), QStringLiteral("Renamed"));
    EXPECT_EQ(child<QStackedWidget>(group, QString())->currentWidget(), pages[1]);

    host->setFrame(pages[2], QRect(40, 50, 600, 500));
    host->removeFromGroup(pages[1]);
    EXPECT_TRUE(pages[1]->isWindow());
    EXPECT_TRUE(pages[1]->isVisible()) << "the selected tab of a shown group stays in sight";
    EXPECT_EQ(host->frame(pages[1]), QRect(40, 50, 600, 500));
    EXPECT_FALSE(host->tabGroup(pages[1]).has_value());
    EXPECT_TRUE(host->isSelectedTab(pages[1]));

    host->selectTab(pages[0]);
    host->removeFromGroup(pages[2]);
    EXPECT_FALSE(pages[2]->isVisible()) << "a tab that was not in front leaves hidden";
    host->orderOut(pages[0]);
    QApplication::processEvents();
    EXPECT_TRUE(host->groupWindows().isEmpty()) << "a group left empty goes";
    EXPECT_TRUE(pages[0]->isWindow());
    EXPECT_FALSE(pages[0]->isVisible());
}

TEST(TabHost, AHostThatGoesGivesItsPagesBackAndADestroyedPageTakesOnlyItsTab) {
    Pages pages;
    auto host = std::make_unique<AssistWindowTabHost>();
    host->showTabBar(pages[0]);
    host->addTab(pages[1], pages[0]);
    host->addTab(pages[2], pages[0]);
    EXPECT_EQ(host->tabGroup(pages[0]), (QList<QObject*>{pages[0], pages[2], pages[1]}));
    pages.widgets[2].reset();
    EXPECT_EQ(tabTexts(*barOf(*host, pages[0])), (QStringList{"Tab a", "Tab b"}));
    host.reset();
    EXPECT_EQ(pages[0]->parent(), nullptr);
    EXPECT_EQ(pages[1]->parent(), nullptr);
}

TEST(TabHost, CtrlTabStepsThroughTheBarAndWraps) {
    Pages pages;
    AssistWindowTabHost host;
    pages[0]->show();
    host.addTab(pages[1], pages[0]);
    host.addTab(pages[2], pages[1]);
    QWidget* group = host.groupWindows().first();
    group->activateWindow();
    host.selectTab(pages[2]);
    QApplication::processEvents();

    QTest::keyClick(group, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(host.isSelectedTab(pages[0])) << "after the last tab comes the first";
    QTest::keyClick(group, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(host.isSelectedTab(pages[2]));
    QTest::keyClick(group, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(host.isSelectedTab(pages[1]));
}

TEST(TabHost, OrderingBelowKeepsTheOtherWindowInFrontAndKey) {
    Pages pages;
    AssistWindowTabHost host;
    QWidget settings;
    settings.setObjectName("settings");
    settings.show();
    settings.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(host.keyWindow(), &settings);

    host.orderBelow(pages[0], &settings);
    QApplication::processEvents();
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_EQ(host.keyWindow(), &settings);
    EXPECT_EQ(host.windowsFrontToBack().value(0), &settings);
}

// A tab closed while a field of it has the group window's focus (Escape or Ctrl+W in its question box)
// takes that focus along: the window must not go on pointing at the field once the page is gone, and the
// next keys go to the tab now in front, where its focus was.
TEST(TabHost, AClosedTabTakesTheWindowsFocusAlongAndTheNextTabGetsItBack) {
    // A page that keeps the focus within itself, as an Assist window keeps Tab in its reading order.
    class InwardPage final : public QWidget {
    public:
        InwardPage() : field(new QLineEdit(this)), other(new QLineEdit(this)) {}
        QLineEdit* field;
        QLineEdit* other;

    protected:
        bool focusNextPrevChild(bool) override {
            (field->hasFocus() ? other : field)->setFocus();
            return true;
        }
    };
    Pages pages;
    AssistWindowTabHost host;
    auto* staying = new QLineEdit(pages[0]);
    auto leaving = std::make_unique<InwardPage>();
    pages[0]->show();
    host.addTab(leaving.get(), pages[0]);
    auto* group = qobject_cast<QWidget*>(host.windowOf(pages[0]));
    host.present(pages[0]);
    QApplication::processEvents();
    staying->setFocus();
    host.present(leaving.get());
    leaving->field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(group->focusWidget(), leaving->field);

    host.closePage(leaving.get());
    const QWidgetList gone = {leaving->field, leaving->other};
    leaving.reset();
    ASSERT_FALSE(gone.contains(group->focusWidget()))
        << "the window still points at a field of the closed tab";
    EXPECT_EQ(group->focusWidget(), staying);
    // Keys come through the window, as a person's do.
    QTest::keyClick(group->windowHandle(), Qt::Key_A);
    EXPECT_EQ(staying->text(), QStringLiteral("a"));
}

// A prompt stays with the tab it asks about and keeps the keyboard: presenting the group, or another of its
// tabs, brings the prompt forward over the same tab, never a tab it does not ask about.
TEST(TabHost, APromptStaysOverItsTabAndTakesTheKeyboardWhenTheGroupIsPresented) {
    Pages pages;
    AssistWindowTabHost host;
    pages[0]->show();
    host.addTab(pages[1], pages[0]);
    host.present(pages[0]);
    QApplication::processEvents();
    auto* group = qobject_cast<QWidget*>(host.windowOf(pages[0]));
    QDialog prompt(group);
    prompt.setWindowModality(Qt::WindowModal);
    prompt.show();
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);

    host.present(pages[1]);
    QApplication::processEvents();
    EXPECT_TRUE(host.isSelectedTab(pages[0])) << "the prompt floats over a tab it does not ask about";
    EXPECT_EQ(QApplication::activeWindow(), &prompt) << "no key reaches the prompt";

    prompt.hide();
    host.present(pages[1]);
    EXPECT_TRUE(host.isSelectedTab(pages[1]));
}

// A tab asked for while a prompt is shown over another comes in front once the prompt is answered; until
// then the bar, the window and the keyboard all stay with the prompt's tab.
TEST(TabHost, ATabAskedForUnderAPromptComesInFrontWhenThePromptGoes) {
    Pages pages;
    AssistWindowTabHost host;
    pages[0]->show();
    host.addTab(pages[1], pages[0]);
    host.present(pages[0]);
    QApplication::processEvents();
    auto* group = qobject_cast<QWidget*>(host.windowOf(pages[0]));
    QDialog prompt(group);
    prompt.setWindowModality(Qt::WindowModal);
    prompt.show();
    QApplication::processEvents();

    host.addTab(pages[2], pages[1]);
    host.present(pages[2]);
    QApplication::processEvents();
    QTabBar* bar = barOf(host, pages[0]);
    auto* stack = child<QStackedWidget>(group, QString());
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_EQ(stack->currentWidget(), pages[0]);
    EXPECT_FALSE(pages[2]->isVisible()) << "the new tab stands shown behind the one in front";
    EXPECT_FALSE(pages[1]->isVisible());

    prompt.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.isSelectedTab(pages[2]); }, 2000))
        << "the tab asked for never came";
    EXPECT_EQ(bar->currentIndex(), 2);
    EXPECT_EQ(stack->currentWidget(), pages[2]);
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_FALSE(pages[0]->isVisible());

    // A tab that goes while it waits is not brought back.
    prompt.show();
    host.present(pages[1]);
    host.removeFromGroup(pages[1]);
    prompt.hide();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(host.isSelectedTab(pages[2]));
    EXPECT_FALSE(pages[1]->isVisible());
}

// A reader's view of a page follows it: a tab again a window of its own reads as a window with its title,
// not as a nameless filler.
TEST(TabHost, APageLeavingItsGroupReadsAsAWindowWithItsTitle) {
    AssistWindowUiFixture f;
    AssistWindowTabHost host;
    QWidget anchor;
    anchor.show();
    f.c().setTabbed(true);
    f.c().setCustomTitle(QStringLiteral("Budget questions"));
    // Met by the reader first as a tab.
    host.addTab(f.window, &anchor);
    f.c().showChat("model", false, false);
    QAccessibleInterface* asTab = QAccessible::queryAccessibleInterface(f.window);
    ASSERT_NE(asTab, nullptr);
    EXPECT_NE(asTab->role(), QAccessible::Window);

    host.removeFromGroup(f.window);
    QApplication::processEvents();
    ASSERT_TRUE(f.window->isWindow());
    QAccessibleInterface* alone = QAccessible::queryAccessibleInterface(f.window);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->role(), QAccessible::Window);
    EXPECT_EQ(alone->text(QAccessible::Name), QStringLiteral("Budget questions"));
    f.window->hide();
}

// Stands for a window manager that never makes the window key: the window never hears it became active.
struct NeverMadeKey : QObject {
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ActivationChange; }
};

// An Ask window presented that the window manager never makes key stops waiting for it once another window
// takes the keyboard, or after a while: a group made of it later is not presented in its place then.
TEST(TabHost, AWindowNeverMadeKeyStopsWaitingForIt) {
    for (const bool otherTakesTheKeyboard : {true, false}) {
        const char* what = otherTakesTheKeyboard ? "another window takes the keyboard" : "nothing happens";
        AssistWindowUiFixture f;
        NeverMadeKey manager;
        f.window->installEventFilter(&manager);
        f.c().setTabbed(true);
        f.c().showChat("model", false, false);
        QApplication::processEvents();
        ASSERT_TRUE(f.window->awaitingKey()) << what;
        QWidget other;
        if (otherTakesTheKeyboard) {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        // Another window's keyboard ends the wait well before the timer would.
        const int bound = otherTakesTheKeyboard ? int(AssistWindow::kKeyWait.count()) / 2
                                                : int(AssistWindow::kKeyWait.count()) * 3;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.window->awaitingKey(); }, bound)) << what;
        f.window->hide();
    }
}

TEST(TabHost, AnAssistWindowInAGroupHandsItsWindowOperationsOverAndClosesThroughItsController) {
    AssistWindowUiFixture f;
    AssistWindowTabHost host;
    QWidget anchor;
    anchor.setWindowTitle("Other");
    anchor.show();
    f.c().setTabbed(true);
    f.c().showChat("model", false, false);
    host.addTab(f.window, &anchor);
    EXPECT_EQ(f.window->tabHost(), &host);

    f.c().setCustomTitle(QStringLiteral("Budget questions"));
    EXPECT_EQ(tabTexts(*barOf(host, f.window)), (QStringList{"Other", "Budget questions"}));
    f.window->present();
    EXPECT_TRUE(host.isSelectedTab(f.window));
    EXPECT_TRUE(f.window->isShown());

    // The bar's close button asks the controller like Close Tab; the owner keeps the tab here.
    f.owner->closeTabAnswer = true;
    QTabBar* bar = barOf(host, f.window);
    emit bar->tabCloseRequested(1);
    EXPECT_EQ(host.tabGroup(f.window)->size(), 2);

    // The group window's close button is the window button of its selected tab.
    f.owner->closeWindowAnswer = true;
    qobject_cast<QWidget*>(host.windowOf(f.window))->close();
    EXPECT_EQ(f.owner->count("closeWindow"), 1);
    EXPECT_EQ(host.tabGroup(f.window)->size(), 2);

    f.owner->closeTabAnswer = false;
    emit bar->tabCloseRequested(1);
    QApplication::processEvents();
    EXPECT_EQ(f.window->tabHost(), nullptr);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.window->isWindow());
}

TEST(TabHost, TitlesFromOutsideAreShownAsWrittenNotAsShortcuts) {
    // A conversation's title is the person's or the engine's words: "&" in it marks no shortcut letter.
    AssistWindowUiFixture f;
    AssistWindowTabHost host;
    QWidget anchor;
    anchor.setWindowTitle("Q&A: billing");
    anchor.show();
    f.c().setTabbed(true);
    f.c().showChat("model", false, false);
    host.addTab(f.window, &anchor);
    f.c().setCustomTitle(QStringLiteral("R&D budget"));
    f.window->present();
    QTabBar* bar = barOf(host, f.window);
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(tabs, nullptr);
    QStringList read;
    for (int i = 0; i < tabs->childCount(); ++i) {
        if (tabs->child(i)->role() == QAccessible::PageTab) read << tabs->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(read, (QStringList{"Q&A: billing", "R&D budget"}));
    EXPECT_EQ(qobject_cast<QWidget*>(host.windowOf(f.window))->windowTitle(), "R&D budget");
}

TEST(TabHostPictures, ThreeTabs) {
    AssistWindowUiFixture f;
    AssistWindowTabHost host;
    std::vector<std::unique_ptr<AssistWindowController>> more;
    f.c().setTabbed(true);
    f.c().setCustomTitle(QStringLiteral("Quarterly report"));
    f.c().showChat("model", false, false);
    f.c().appendBubble(MessageRole::you, QStringLiteral("Summarise the third quarter in two sentences."));
    f.c().appendBubble(
        MessageRole::quenmar,
        QStringLiteral("Revenue grew 12% on the year, led by subscriptions. Costs stayed flat, "
                       "so the margin widened to 18%."));
    QWidget* previous = f.window;
    for (const char* title : {"Travel plans", "Release notes draft"}) {
        more.push_back(AssistWindow::makeController({f.defaults, f.dialogs, &f.hints, f.delay.delay()}));
        more.back()->setTabbed(true);
        more.back()->setCustomTitle(QString::fromUtf8(title));
        host.addTab(&static_cast<AssistWindow&>(more.back()->window()), previous);
        more.back()->showChat("model", false, false);
        previous = &static_cast<AssistWindow&>(more.back()->window());
    }
    f.window->present();
    QWidget* group = qobject_cast<QWidget*>(host.windowOf(f.window));
    group->resize(620, 640);
    f.settle();
    saveScreenshots(*group, "assist-tab-host");
    EXPECT_EQ(tabTexts(*barOf(host, f.window)),
              (QStringList{"Quarterly report", "Travel plans", "Release notes draft"}));
}

}  // namespace
}  // namespace quenmar::test
