// The tab host on the X11 display: a window ordered below another of ours leaves that one in front and
// key, a group window is marked for every desktop like the Assist windows themselves, and a group given
// more tabs than it holds keeps its place on the screen.

#include "AssistWindowUiFixture.h"

#include "app/assistwindow/AssistWindowGeometry.h"
#include "app/assistwindow/views/AssistTabBar.h"
#include "app/assistwindow/views/AssistWindowTabHost.h"
#include "support/widgets/WidgetTesting.h"

#include "RealPrograms.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

std::string groupFrameText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

TEST(TabHostDesktop, OrderingBelowKeepsTheKeyWindowAndGroupsShowOnEveryDesktop) {
    MenuWindowPresenter::reset();
    FakeWindowHints hints;
    AssistWindowTabHost host(&hints);

    QWidget settings;
    settings.setWindowTitle("Settings");
    settings.resize(400, 300);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));

    QWidget first;
    first.setWindowTitle("First");
    first.resize(500, 400);
    QWidget second;
    second.setWindowTitle("Second");
    host.orderBelow(&first, &settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeWindow(), &settings) << "the window in front keeps the keyboard";
    EXPECT_EQ(host.windowsFrontToBack().value(0), &settings);

    host.addTab(&second, &first);
    QWidget* group = qobject_cast<QWidget*>(host.windowOf(&first));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    EXPECT_TRUE(hints.allDesktops.contains(group->winId()));

    host.present(&second);
    EXPECT_TRUE(QTest::qWaitForWindowActive(group));
    EXPECT_EQ(host.keyWindow(), group);
    EXPECT_TRUE(host.isVisible(&second));
    MenuWindowPresenter::reset();
}

// A setting changed in another window of ours (Tabs in Ask ticked in Settings) gives a shown Ask window its
// tab bar where it is: the window that has the keyboard keeps it. An Ask window just presented (from the
// tray) gets its bar with the keyboard all the same.
TEST(TabHostDesktop, AGroupMadeWhileAnotherWindowHasTheKeyboardLeavesItThere) {
    MenuWindowPresenter::reset();
    AssistWindowTabHost host;
    QWidget settings;
    settings.setWindowTitle("Settings");
    settings.resize(400, 300);
    QWidget first;
    first.setWindowTitle("First");
    first.resize(500, 400);
    QWidget second;
    second.setWindowTitle("Second");
    first.show();
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));

    host.showTabBar(&first);
    host.addTab(&second, &first);
    auto* group = qobject_cast<QWidget*>(host.windowOf(&first));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    EXPECT_TRUE(host.isVisible(&first)) << "the window is still in sight, now with its bar";
    EXPECT_FALSE(QTest::qWaitFor([&] { return QApplication::activeWindow() != &settings; }, 1000))
        << "the keyboard went to "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                         : "none");

    AssistWindowUiFixture f;
    f.c().setTabbed(true);
    f.c().showChat("model", false, false);
    host.showTabBar(f.window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == host.windowOf(f.window); }))
        << "the window asked for has no keyboard";
    host.removeFromGroup(f.window);
    MenuWindowPresenter::reset();
}

// A rewrite offered while the person is at work in another program is shown in front without the keyboard;
// its window getting its tab bar then (Tabs in Ask on) leaves the keyboard where it is, with no window of
// ours having it.
TEST(TabHostDesktop, AGroupMadeOfAWindowShownQuietlyDoesNotTakeTheKeyboard) {
    AssistWindowUiFixture f;
    AssistWindowTabHost host;
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }))
        << "a window of ours still has the keyboard";
    f.c().setTabbed(true);
    f.c().showUnappliedRewrite(QStringLiteral("Fixed text."), QStringLiteral("Fix Grammar"),
                               QStringLiteral("Not written."), [&host](QObject* page) {
                                   host.recordShown(page);
                                   host.orderFront(page);
                               });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window));
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    host.showTabBar(f.window);
    auto* group = qobject_cast<QWidget*>(host.windowOf(f.window));
    ASSERT_NE(group, f.window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    EXPECT_TRUE(host.isVisible(f.window)) << "the window is still in sight, now with its bar";
    EXPECT_FALSE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }, 1000))
        << "the keyboard went to " << QApplication::activeWindow()->windowTitle().toStdString();
    host.removeFromGroup(f.window);
    f.window->hide();
}

// Two Ask windows as tabs of one group at the right edge of the screen, and Settings in front with the
// keyboard: what the Ask windows go through when a setting changes there.
struct GroupBesideSettings {
    GroupBesideSettings() {
        MenuWindowPresenter::reset();
        for (auto* each : {&first, &second}) each->c().setTabbed(true);
        first.c().showChat("model", false, false);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(first.window));
        visible = first.window->screen()->availableGeometry();
        // Where a window opens: at the screen's right edge, as wide as the transcript alone needs.
        const QRect atEdge = AssistWindowGeometry::initialFrame(visible);
        host.showTabBar(first.window);
        host.addTab(second.window, first.window);
        host.setFrame(first.window, atEdge);
        group = qobject_cast<QWidget*>(host.windowOf(first.window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return group->frameGeometry() == atEdge; }));
        frame = host.frame(first.window);
        settings.setWindowTitle("Settings");
        settings.resize(400, 300);
        settings.show();
        settings.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&settings));
    }
    ~GroupBesideSettings() {
        for (auto* each : {&first, &second}) each->window->hide();
        MenuWindowPresenter::reset();
    }

    // Each page leaves the group and is put where the group was, as the Ask windows are when the tab bar
    // gives way (Tabs in Ask turned off, or the sidebar layout chosen).
    void breakUp(bool sidebar) {
        for (auto* each : {&first, &second}) host.removeFromGroup(each->window);
        for (auto* each : {&first, &second}) {
            each->c().setUsesSidebar(sidebar);
            if (!sidebar) each->c().setTabbed(false);
            host.setFrame(each->window, frame);
        }
        host.orderOut(second.window);
    }

    AssistWindowUiFixture first;
    AssistWindowUiFixture second;
    AssistWindowTabHost host;
    QWidget settings;
    QWidget* group = nullptr;
    QRect visible;
    QRect frame;
};

// A setting changed in Settings rebuilds the open Ask window where it stands: it stays in sight and
// Settings keeps the keyboard, on each road.
TEST(TabHostDesktop, AnAskWindowRebuiltByASettingLeavesTheKeyboardInSettings) {
    for (const bool sidebar : {false, true}) {
        const char* road = sidebar ? "sidebar layout chosen" : "Tabs in Ask turned off";
        GroupBesideSettings scene;
        scene.breakUp(sidebar);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(scene.first.window)) << road;
        EXPECT_TRUE(scene.first.window->isWindow()) << road;
        EXPECT_FALSE(QTest::qWaitFor([&] { return QApplication::activeWindow() != &scene.settings; }, 1000))
            << road << ": the keyboard went to "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                             : "none");
    }
}

// The sidebar widens the window to the left: at the screen's right edge it stays inside the usable area,
// no narrower than it may be.
TEST(TabHostDesktop, AWindowWidenedForTheSidebarStaysOnTheScreen) {
    GroupBesideSettings scene;
    ASSERT_EQ(scene.visible.size(), QSize(1280, 800)) << "the headless screen";
    scene.breakUp(true);
    AssistWindow* window = scene.first.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto inside = [&] { return scene.visible.contains(window->frameGeometry()); };
    EXPECT_TRUE(QTest::qWaitFor(inside, 2000)) << "the window reaches past the screen's edge";
    EXPECT_GE(window->width(), window->minimumWidth());
    EXPECT_EQ(window->frameGeometry().right(), scene.frame.right()) << "widened to the left";
}

// Eight Ask windows as tabs on the 1280-wide screen under a window manager, the group at the screen's right
// edge: the tabs need more room than the window has, and the bar scrolls them while the window keeps the
// frame it opened with, whole on the screen with its title bar; each tab chosen comes into sight, and
// closing seven tabs by their × leaves the frame as it was.
TEST(TabHostDesktop, EightTabsAtTheRightEdgeScrollInTheWindowAsItOpened) {
    const desktoptest::WindowManager manager;
    ASSERT_TRUE(manager.running()) << "no window manager";
    MenuWindowPresenter::reset();
    std::vector<std::unique_ptr<AssistWindowUiFixture>> tabs;
    for (int i = 0; i < 8; ++i) {
        tabs.push_back(std::make_unique<AssistWindowUiFixture>());
        tabs.back()->c().setTabbed(true);
        tabs.back()->c().setCustomTitle(QStringLiteral("Conversation %1").arg(i + 1));
    }
    AssistWindowTabHost host;
    AssistWindow* first = tabs.front()->window;
    tabs.front()->c().showChat("model", false, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    const QRect visible = first->screen()->availableGeometry();
    ASSERT_EQ(visible.width(), 1280) << "the headless screen";
    host.showTabBar(first);
    auto* group = qobject_cast<QWidget*>(host.windowOf(first));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    // Where a window opens: at the screen's right edge, as wide as its least width lets it be.
    host.setFrame(first, AssistWindowGeometry::initialFrame(visible));
    ASSERT_TRUE(QTest::qWaitFor([&] { return group->frameGeometry().right() == visible.right() - 16; }))
        << groupFrameText(group->frameGeometry());
    const QRect opened = group->frameGeometry();
    ASSERT_GT(opened.height(), group->height()) << "the window manager framed the window";

    const auto moved = [&] { return group->frameGeometry() != opened; };
    for (int i = 1; i < 8; ++i) {
        host.addTab(tabs[i]->window, tabs[i - 1]->window);
        tabs[i]->c().showChat("model", false, false);
        EXPECT_FALSE(QTest::qWaitFor(moved, 200))
            << "with " << i + 1 << " tabs at " << groupFrameText(group->frameGeometry());
    }
    auto* bar = child<AssistTabBar>(group, QStringLiteral("tabBar"));
    // Their least widths are more than the window has: the bar scrolls.
    int least = 0;
    for (int i = 0; i < bar->count(); ++i) least += bar->tabRect(i).width();
    ASSERT_GT(least, bar->width()) << "the tabs fit without scrolling";
    for (const int chosen : {0, 5, 7}) {
        host.selectTab(tabs[chosen]->window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->rect().contains(bar->tabRect(chosen)); }))
            << "tab " << chosen << " out of sight";
    }

    for (int i = 7; i >= 1; --i) {
        host.selectTab(tabs[i]->window);
        QTest::mouseClick(bar->closeButton(i), Qt::LeftButton);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->count() == 1; }));
    EXPECT_FALSE(QTest::qWaitFor(moved, 200))
        << groupFrameText(group->frameGeometry()) << " opened at " << groupFrameText(opened);
    host.removeFromGroup(first);
    first->hide();
    MenuWindowPresenter::reset();
}

}  // namespace
}  // namespace quenmar::test
