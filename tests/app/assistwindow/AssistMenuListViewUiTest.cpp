// The scrolling list inside a menu entry: its size, choosing once and later, closing the menus, the
// highlight following the pointer after a scroll, and its picture.
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/views/AssistMenuListView.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace quenmar {
namespace assist_menu_list_view_ui_test {
namespace {

// Titles count from 1 while rows count from 0, so row 2 shows "analytics-replica-3". A count of 0
// gives an empty list.
QStringList connections(int count) {
    QStringList titles;
    for (int i = 1; i <= count; ++i) titles.append(QStringLiteral("analytics-replica-%1").arg(i));
    return titles;
}

// A row is 22 high and at most twelve are shown: 13 titles need 286, get 12 × 22 = 264, and leave
// 22 to scroll. Five titles get 5 × 22 = 110 and no scroll bar. The width stays between 200 and
// 420, however short or long the titles are.
TEST(AssistMenuListView, IsSizedForTwelveRowsAtMostAndClampedInWidth) {
    struct Case {
        const char* what;
        QStringList titles;
        QSize size;
        int scrollRange;
    };
    const Case cases[] = {
        {"13 titles", connections(13), QSize(200, 264), 22},
        {"5 titles", connections(5), QSize(200, 110), 0},
        {"no titles", {}, QSize(200, 0), 0},
        {"a short title", {QStringLiteral("db")}, QSize(200, 22), 0},
        {"a title wider than 380", {QString(80, QLatin1Char('W'))}, QSize(420, 22), 0},
    };
    for (const Case& c : cases) {
        auto* list = new AssistMenuListView(c.titles, [](int) {});
        EXPECT_EQ(list->sizeHint(), c.size) << c.what;
        EXPECT_EQ(list->rows().size(), c.titles.size()) << c.what;
        // No margin, so the list gets exactly the width its hint asked for. The window takes
        // ownership of the list.
        auto window = test::hostWindow(list, c.size.width(), 0);
        EXPECT_EQ(list->height(), c.size.height()) << c.what;
        EXPECT_EQ(list->scroller()->verticalScrollBar()->maximum(), c.scrollRange) << c.what;
        EXPECT_EQ(list->scroller()->verticalScrollBar()->isVisible(), c.scrollRange > 0) << c.what;
    }
}

TEST(AssistMenuListView, PressAndReleaseChooseOnceAndTheHandlerRunsLater) {
    QList<int> chosen;
    auto* list = new AssistMenuListView(connections(5), [&](int index) { chosen.append(index); });
    auto window = test::hostWindow(list, 240, 0);
    MenuListRow* row = list->rows()[2];
    // Press and release are sent to the same row at the same point, and together they must count
    // as one choice, not two.
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_TRUE(chosen.isEmpty()) << "not inside the event that chose it";
    test::settle();
    EXPECT_EQ(chosen, QList<int>{2});
    // After the first choice a click on another row and direct calls with -1 and 9, both outside
    // the rows 0 to 4, must all leave `chosen` as it was.
    QTest::mouseClick(list->rows()[4], Qt::LeftButton);
    list->choose(-1);
    list->choose(9);
    test::settle();
    EXPECT_EQ(chosen, QList<int>{2}) << "the first choice ends the list's use";
}

TEST(AssistMenuListView, AChoiceClosesTheWholeMenuChain) {
    QList<int> chosen;
    QMenu top;
    QMenu* submenu = top.addMenu(QStringLiteral("PostgreSQL"));
    auto* action = new QWidgetAction(submenu);
    auto* list = new AssistMenuListView(connections(14), [&](int index) { chosen.append(index); });
    // The action takes ownership of the list, the submenu owns the action and `top` owns the
    // submenu, so all of it goes when `top` leaves scope.
    action->setDefaultWidget(list);
    submenu->addAction(action);
    top.popup(QPoint(100, 100));
    submenu->popup(QPoint(300, 100));
    test::settle();
    ASSERT_TRUE(submenu->isVisible());
    // The menus must be closed when choose() returns, hence no settle() before the two checks. The
    // handler's result is read only after one.
    list->choose(13);
    EXPECT_FALSE(submenu->isVisible());
    EXPECT_FALSE(top.isVisible());
    test::settle();
    EXPECT_EQ(chosen, QList<int>{13});
}

TEST(AssistMenuListView, ScrollingMovesTheHighlightToTheRowUnderTheStillPointer) {
    auto* list = new AssistMenuListView(connections(20), [](int) {});
    auto window = test::hostWindow(list, 240, 0);
    // Taken once, in global coordinates, before any scrolling. Row 3 starts at 66, so the point
    // lies 77 below the top of the list and stays there while the rows move.
    QPoint pointer = list->rows()[3]->mapToGlobal(QPoint(30, 11));
    list->setPointerSource([&] { return pointer; });
    // Collects each highlighted row, so a highlight left behind on an old row fails the comparison
    // too.
    const auto hovered = [&] {
        QList<int> rows;
        for (int i = 0; i < list->rows().size(); ++i)
            if (list->rows()[i]->isHovered()) rows.append(i);
        return rows;
    };
    // Scrolled by 22, the pointer is at 77 + 22 = 99 in the contents, which is in row 4 (88 to
    // 110). Scrolled by 66 it is at 143, in row 6 (132 to 154).
    list->scroller()->verticalScrollBar()->setValue(22);
    EXPECT_EQ(hovered(), QList<int>{4});
    list->scroller()->verticalScrollBar()->setValue(66);
    EXPECT_EQ(hovered(), QList<int>{6});
    // The pointer source reads this variable by reference, so the assignment is enough. The
    // highlight is worked out again on the next scroll, which needs a value other than the present
    // 66.
    pointer = list->mapToGlobal(QPoint(30, list->height() + 40));
    list->scroller()->verticalScrollBar()->setValue(44);
    EXPECT_TRUE(hovered().isEmpty()) << "the pointer left the list";
}

TEST(AssistMenuListView, Screenshots) {
    QStringList titles = connections(16);
    titles[1] = QStringLiteral("warehouse-eu-west-primary-with-a-very-long-connection-name-that-is-cut");
    auto* list = new AssistMenuListView(titles, [](int) {});
    auto window = test::hostWindow(list, 260, 6);
    // Set by hand, because hostWindow() parks the real pointer far away and no row would be
    // highlighted in the picture.
    list->rows()[2]->setHovered(true);
    test::fitWindow(*window);
    test::saveScreenshots(*window, QStringLiteral("assist-menu-list"));
}

}  // namespace
}  // namespace assist_menu_list_view_ui_test
}  // namespace quenmar
