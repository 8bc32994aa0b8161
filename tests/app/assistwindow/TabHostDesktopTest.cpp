// The tab host on the X11 display: a window ordered below another of ours leaves that one in front and
// key, and a group window is marked for every desktop like the Assist windows themselves.

#include "AssistWindowUiFixture.h"

#include "app/assistwindow/views/AssistWindowTabHost.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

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

}  // namespace
}  // namespace quenmar::test
