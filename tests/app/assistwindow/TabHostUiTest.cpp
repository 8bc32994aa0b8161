// The tab host of this desktop: pages moving between windows of their own and group windows, the bar, the
// keys that step through it, and the Assist window handing its window operations over while it is a tab.

#include "AssistWindowUiFixture.h"

#include "app/assistwindow/views/AssistTabBar.h"
#include "app/assistwindow/views/AssistWindowTabHost.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

std::string groupFrameText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QStringList tabTexts(const QTabBar& bar) {
    QStringList texts;
    for (int i = 0; i < bar.count(); ++i) texts << bar.tabText(i);
    return texts;
}

// Three plain pages ("a", "b", "c", titled "Tab a" ...) as windows of their own, and the host.
struct TabHostTest : ::testing::Test {
    TabHostTest() {
        for (const char* name : {"a", "b", "c"}) {
            auto page = std::make_unique<QWidget>();
            page->setObjectName(name);
            page->setWindowTitle(QStringLiteral("Tab ") + name);
            page->setGeometry(100, 120, 500, 400);
            pages.push_back(std::move(page));
        }
    }

    QWidget* page(int i) const { return pages[std::size_t(i)].get(); }
    // The first page shown, the others after it as tabs of its group, in order.
    QWidget* grouped() {
        page(0)->show();
        for (int i = 1; i < int(pages.size()); ++i) host->addTab(page(i), page(i - 1));
        return windowOf(page(0));
    }
    QWidget* windowOf(QObject* page) const { return qobject_cast<QWidget*>(host->windowOf(page)); }
    QTabBar* barOf(QObject* page) const { return child<QTabBar>(windowOf(page), QStringLiteral("tabBar")); }

    std::vector<std::unique_ptr<QWidget>> pages;
    std::unique_ptr<AssistWindowTabHost> host = std::make_unique<AssistWindowTabHost>();
};

// A real Assist window, tabbed and showing a chat, that becomes a tab after another window (titled
// "Other" unless a test says).
struct TabHostAssistTest : TabHostTest {
    TabHostAssistTest() {
        anchor.setWindowTitle(QStringLiteral("Other"));
        f.c().setTabbed(true);
    }
    ~TabHostAssistTest() override {
        // The host gives its pages back before they go.
        host.reset();
        f.window->hide();
    }

    void joinAnchor() {
        anchor.show();
        f.c().showChat("model", false, false);
        host->addTab(f.window, &anchor);
    }

    AssistWindowUiFixture f;
    QWidget anchor;
};

TEST_F(TabHostTest, PagesJoinAGroupWindowAndLeaveItAsWindowsOfTheirOwn) {
    page(0)->show();
    const QRect anchorFrame = host->frame(page(0));
    QWidget* group = grouped();

    ASSERT_EQ(host->groupWindows(), QList<QWidget*>{group});
    EXPECT_TRUE(group->isVisible()) << "the anchor was shown, so its group is";
    EXPECT_EQ(host->frame(page(1)), anchorFrame) << "the group takes the anchor's frame";
    EXPECT_EQ(host->tabGroup(page(0)), (QList<QObject*>{page(0), page(1), page(2)}));
    EXPECT_EQ(tabTexts(*barOf(page(0))), (QStringList{"Tab a", "Tab b", "Tab c"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host->windowOf(page(i)), group);
        EXPECT_FALSE(page(i)->isWindow());
        EXPECT_TRUE(host->tabBarShown(page(i)));
    }
    EXPECT_TRUE(host->isVisible(page(0)));
    EXPECT_FALSE(host->isVisible(page(1))) << "only the selected tab counts as visible";

    host->setPageTitle(page(1), QStringLiteral("Renamed"));
    host->selectTab(page(1));
    EXPECT_EQ(group->windowTitle(), QStringLiteral("Renamed"));
    EXPECT_EQ(child<QStackedWidget>(group, QString())->currentWidget(), page(1));

    host->setFrame(page(2), QRect(40, 50, 600, 500));
    host->removeFromGroup(page(1));
    EXPECT_TRUE(page(1)->isWindow());
    EXPECT_TRUE(page(1)->isVisible()) << "the selected tab of a shown group stays in sight";
    EXPECT_EQ(host->frame(page(1)), QRect(40, 50, 600, 500));
    EXPECT_FALSE(host->tabGroup(page(1)).has_value());
    EXPECT_TRUE(host->isSelectedTab(page(1)));

    host->selectTab(page(0));
    host->removeFromGroup(page(2));
    EXPECT_FALSE(page(2)->isVisible()) << "a tab that was not in front leaves hidden";
    host->orderOut(page(0));
    QApplication::processEvents();
    EXPECT_TRUE(host->groupWindows().isEmpty()) << "a group left empty goes";
    EXPECT_TRUE(page(0)->isWindow());
    EXPECT_FALSE(page(0)->isVisible());
}

TEST_F(TabHostTest, AHostThatGoesGivesItsPagesBackAndADestroyedPageTakesOnlyItsTab) {
    host->showTabBar(page(0));
    host->addTab(page(1), page(0));
    host->addTab(page(2), page(0));
    EXPECT_EQ(host->tabGroup(page(0)), (QList<QObject*>{page(0), page(2), page(1)}));
    pages[2].reset();
    EXPECT_EQ(tabTexts(*barOf(page(0))), (QStringList{"Tab a", "Tab b"}));
    host.reset();
    EXPECT_EQ(page(0)->parent(), nullptr);
    EXPECT_EQ(page(1)->parent(), nullptr);
}

TEST_F(TabHostTest, CtrlTabStepsThroughTheBarAndWraps) {
    QWidget* group = grouped();
    group->activateWindow();
    host->selectTab(page(2));
    QApplication::processEvents();

    QTest::keyClick(group, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(host->isSelectedTab(page(0))) << "after the last tab comes the first";
    QTest::keyClick(group, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(host->isSelectedTab(page(2)));
    QTest::keyClick(group, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(host->isSelectedTab(page(1)));
}

TEST_F(TabHostTest, OrderingBelowKeepsTheOtherWindowInFrontAndKey) {
    QWidget settings;
    settings.setObjectName("settings");
    settings.show();
    settings.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(host->keyWindow(), &settings);

    host->orderBelow(page(0), &settings);
    QApplication::processEvents();
    EXPECT_TRUE(page(0)->isVisible());
    EXPECT_EQ(host->keyWindow(), &settings);
    EXPECT_EQ(host->windowsFrontToBack().value(0), &settings);
}

// A tab closed while a field of it has the group window's focus (Escape or Ctrl+W in its question box)
// takes that focus along: the window must not go on pointing at the field once the page is gone, and the
// next keys go to the tab now in front, where its focus was.
TEST_F(TabHostTest, AClosedTabTakesTheWindowsFocusAlongAndTheNextTabGetsItBack) {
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
    auto* staying = new QLineEdit(page(0));
    auto leaving = std::make_unique<InwardPage>();
    page(0)->show();
    host->addTab(leaving.get(), page(0));
    QWidget* group = windowOf(page(0));
    host->present(page(0));
    QApplication::processEvents();
    staying->setFocus();
    host->present(leaving.get());
    leaving->field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(group->focusWidget(), leaving->field);

    host->closePage(leaving.get());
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
TEST_F(TabHostTest, APromptStaysOverItsTabAndTakesTheKeyboardWhenTheGroupIsPresented) {
    page(0)->show();
    host->addTab(page(1), page(0));
    host->present(page(0));
    QApplication::processEvents();
    QDialog prompt(windowOf(page(0)));
    prompt.setWindowModality(Qt::WindowModal);
    prompt.show();
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);

    host->present(page(1));
    QApplication::processEvents();
    EXPECT_TRUE(host->isSelectedTab(page(0))) << "the prompt floats over a tab it does not ask about";
    EXPECT_EQ(QApplication::activeWindow(), &prompt) << "no key reaches the prompt";

    prompt.hide();
    host->present(page(1));
    EXPECT_TRUE(host->isSelectedTab(page(1)));
}

// A tab asked for while a prompt is shown over another comes in front once the prompt is answered; until
// then the bar, the window and the keyboard all stay with the prompt's tab.
TEST_F(TabHostTest, ATabAskedForUnderAPromptComesInFrontWhenThePromptGoes) {
    page(0)->show();
    host->addTab(page(1), page(0));
    host->present(page(0));
    QApplication::processEvents();
    QWidget* group = windowOf(page(0));
    QDialog prompt(group);
    prompt.setWindowModality(Qt::WindowModal);
    prompt.show();
    QApplication::processEvents();

    host->addTab(page(2), page(1));
    host->present(page(2));
    QApplication::processEvents();
    QTabBar* bar = barOf(page(0));
    auto* stack = child<QStackedWidget>(group, QString());
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_EQ(stack->currentWidget(), page(0));
    EXPECT_FALSE(page(2)->isVisible()) << "the new tab stands shown behind the one in front";
    EXPECT_FALSE(page(1)->isVisible());

    prompt.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->isSelectedTab(page(2)); }, 2000))
        << "the tab asked for never came";
    EXPECT_EQ(bar->currentIndex(), 2);
    EXPECT_EQ(stack->currentWidget(), page(2));
    EXPECT_TRUE(page(2)->isVisible());
    EXPECT_FALSE(page(0)->isVisible());

    // A tab that goes while it waits is not brought back.
    prompt.show();
    host->present(page(1));
    host->removeFromGroup(page(1));
    prompt.hide();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(host->isSelectedTab(page(2)));
    EXPECT_FALSE(page(1)->isVisible());
}

// Four conversations at one and a half times the text in a 570-wide group, three of them beginning
// alike: each tab keeps enough of its title to be told from the others, the tabs that do not fit scroll
// into sight when chosen, the group keeps its width, and each tab's whole title is its tool tip and its
// name to a screen reader.
TEST_F(TabHostTest, TabsKeepEnoughOfTheirTitlesToBeToldApartAndScrollWhenTheyDoNotFit) {
    const ScaledApplicationFont font(1.5);
    const QStringList titles{"Seed data for the orders table", "Seed data for the users table",
                             "Seed script fails on staging", "New conversation"};
    pages.push_back(std::make_unique<QWidget>());
    for (int i = 0; i < 4; ++i) page(i)->setWindowTitle(titles[i]);
    QWidget* group = grouped();
    group->resize(570, 640);
    QApplication::processEvents();
    auto* bar = child<AssistTabBar>(group, QStringLiteral("tabBar"));
    ASSERT_EQ(bar->count(), 4);

    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        const QString visible = bar->visibleTitle(i);
        seen << visible;
        const QString kept = titles[i].left(AssistTabBar::kKeptCharacters);
        EXPECT_TRUE(visible == titles[i] || visible.startsWith(kept)) << visible.toStdString();
        EXPECT_EQ(bar->tabToolTip(i), titles[i]);
    }
    EXPECT_EQ(QSet<QString>(seen.cbegin(), seen.cend()).size(), 4) << seen.join(" | ").toStdString();
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(reader, nullptr);
    QStringList read;
    for (int i = 0; i < reader->childCount(); ++i) {
        if (reader->child(i)->role() == QAccessible::PageTab)
            read << reader->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(read, titles);

    EXPECT_EQ(group->width(), 570) << "the tabs widened the group";
    for (const int chosen : {0, 3}) {
        host->selectTab(page(chosen));
        QApplication::processEvents();
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(chosen))) << "tab " << chosen << " out of sight";
    }
    saveScreenshots(*group, "assist-tab-host-four-tabs-large-text");
}

// A page that needs more width than its group has widens the group to the left from its right edge, and
// the group stays whole on the screen; as the page leaves, the group gives the width back, unless the
// person gave it another width meanwhile.
TEST_F(TabHostTest, AGroupWidenedByAPageStaysOnTheScreenAndGivesTheWidthBack) {
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(visible.width(), 1280) << "the test screen";
    const QRect atEdge(visible.right() + 1 - 16 - 512, visible.top() + 56, 512, 688);
    for (const auto& each : pages) each->setMinimumSize(200, 200);
    page(1)->setMinimumWidth(700);
    page(0)->show();
    host->setFrame(page(0), atEdge);
    host->showTabBar(page(0));
    QWidget* group = windowOf(page(0));
    ASSERT_EQ(group->frameGeometry(), atEdge);

    host->addTab(page(1), page(0));
    QApplication::processEvents();
    EXPECT_TRUE(visible.contains(group->frameGeometry())) << groupFrameText(group->frameGeometry());
    EXPECT_GE(group->width(), 700) << "the page is cut";
    EXPECT_EQ(group->frameGeometry().right(), atEdge.right()) << "grown to the left";

    host->closePage(page(1));
    QApplication::processEvents();
    EXPECT_EQ(group->frameGeometry(), atEdge) << "the width the page took is not given back";

    // A width the person chose while the page was there is theirs.
    host->addTab(page(1), page(0));
    QApplication::processEvents();
    const QRect chosen = group->geometry().adjusted(-40, 0, 0, 0);
    group->setGeometry(chosen);
    host->closePage(page(1));
    QApplication::processEvents();
    EXPECT_EQ(group->geometry(), chosen);
}

// A reader finds each of the bar's tabs, named as it shows its title, followed by its close button, named
// after the tab and its place, so that two tabs of one title keep their buttons apart; the places follow
// the tabs as they move and close, and pressing a button closes its tab through the page's own close
// decision.
TEST_F(TabHostTest, EachCloseButtonIsReadRightAfterItsTabAndNamedByItsPlace) {
    page(0)->setWindowTitle(QStringLiteral("New conversation"));
    page(1)->setWindowTitle(QStringLiteral("New conversation"));
    page(2)->setWindowTitle(QStringLiteral("Q&A: billing"));
    grouped();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(barOf(page(0)));
    ASSERT_NE(bar, nullptr);
    const auto read = [&] {
        QStringList names;
        for (int i = 0; i < bar->childCount(); ++i) {
            QAccessibleInterface* each = bar->child(i);
            if (!each) {
                ADD_FAILURE() << "no child " << i;
                continue;
            }
            EXPECT_EQ(each->parent(), bar) << i;
            EXPECT_EQ(bar->indexOfChild(each), i);
            const bool tab = each->role() == QAccessible::PageTab;
            EXPECT_TRUE(tab || each->role() == QAccessible::Button) << i;
            names << (tab ? "tab " : "button ") + each->text(QAccessible::Name);
        }
        return names;
    };
    EXPECT_EQ(read(), (QStringList{"tab New conversation", "button Close New conversation, tab 1 of 3",
                                   "tab New conversation", "button Close New conversation, tab 2 of 3",
                                   "tab Q&A: billing", "button Close Q&A: billing, tab 3 of 3"}));

    barOf(page(0))->moveTab(2, 0);
    EXPECT_EQ(read().mid(0, 4),
              (QStringList{"tab Q&A: billing", "button Close Q&A: billing, tab 1 of 3",
                           "tab New conversation", "button Close New conversation, tab 2 of 3"}));

    QAccessibleInterface* closeFirst = bar->child(3);
    ASSERT_NE(closeFirst->actionInterface(), nullptr);
    closeFirst->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A pressed button clicks a moment later, as if pushed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->tabGroup(page(1))->size() == 2; }));
    EXPECT_EQ(read(), (QStringList{"tab Q&A: billing", "button Close Q&A: billing, tab 1 of 2",
                                   "tab New conversation", "button Close New conversation, tab 2 of 2"}));
}

// A reader's view of a page follows it: a tab again a window of its own reads as a window with its title,
// not as a nameless filler.
TEST_F(TabHostAssistTest, APageLeavingItsGroupReadsAsAWindowWithItsTitle) {
    f.c().setCustomTitle(QStringLiteral("Budget questions"));
    // Met by the reader first as a tab.
    joinAnchor();
    QAccessibleInterface* asTab = QAccessible::queryAccessibleInterface(f.window);
    ASSERT_NE(asTab, nullptr);
    EXPECT_NE(asTab->role(), QAccessible::Window);

    host->removeFromGroup(f.window);
    QApplication::processEvents();
    ASSERT_TRUE(f.window->isWindow());
    QAccessibleInterface* alone = QAccessible::queryAccessibleInterface(f.window);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->role(), QAccessible::Window);
    EXPECT_EQ(alone->text(QAccessible::Name), QStringLiteral("Budget questions"));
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

TEST_F(TabHostAssistTest, AnAssistWindowInAGroupHandsItsWindowOperationsOverAndClosesThroughItsController) {
    joinAnchor();
    EXPECT_EQ(f.window->tabHost(), host.get());

    f.c().setCustomTitle(QStringLiteral("Budget questions"));
    EXPECT_EQ(tabTexts(*barOf(f.window)), (QStringList{"Other", "Budget questions"}));
    f.window->present();
    EXPECT_TRUE(host->isSelectedTab(f.window));
    EXPECT_TRUE(f.window->isShown());

    // The bar's close button asks the controller like Close Tab; the owner keeps the tab here.
    f.owner->closeTabAnswer = true;
    QTabBar* bar = barOf(f.window);
    emit bar->tabCloseRequested(1);
    EXPECT_EQ(host->tabGroup(f.window)->size(), 2);

    // The group window's close button is the window button of its selected tab.
    f.owner->closeWindowAnswer = true;
    windowOf(f.window)->close();
    EXPECT_EQ(f.owner->count("closeWindow"), 1);
    EXPECT_EQ(host->tabGroup(f.window)->size(), 2);

    f.owner->closeTabAnswer = false;
    emit bar->tabCloseRequested(1);
    QApplication::processEvents();
    EXPECT_EQ(f.window->tabHost(), nullptr);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_TRUE(f.window->isWindow());
}

TEST_F(TabHostAssistTest, TitlesFromOutsideAreShownAsWrittenNotAsShortcuts) {
    // A conversation's title is the person's or the engine's words: "&" in it marks no shortcut letter.
    anchor.setWindowTitle("Q&A: billing");
    joinAnchor();
    f.c().setCustomTitle(QStringLiteral("R&D budget"));
    f.window->present();
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(barOf(f.window));
    ASSERT_NE(tabs, nullptr);
    QStringList read;
    for (int i = 0; i < tabs->childCount(); ++i) {
        if (tabs->child(i)->role() == QAccessible::PageTab) read << tabs->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(read, (QStringList{"Q&A: billing", "R&D budget"}));
    EXPECT_EQ(windowOf(f.window)->windowTitle(), "R&D budget");
}

TEST_F(TabHostAssistTest, PictureOfThreeTabs) {
    std::vector<std::unique_ptr<AssistWindowController>> more;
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
        host->addTab(&static_cast<AssistWindow&>(more.back()->window()), previous);
        more.back()->showChat("model", false, false);
        previous = &static_cast<AssistWindow&>(more.back()->window());
    }
    f.window->present();
    QWidget* group = windowOf(f.window);
    group->resize(620, 640);
    f.settle();
    saveScreenshots(*group, "assist-tab-host");
    EXPECT_EQ(tabTexts(*barOf(f.window)),
              (QStringList{"Quarterly report", "Travel plans", "Release notes draft"}));
}

}  // namespace
}  // namespace quenmar::test
