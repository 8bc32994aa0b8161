// The "/" suggestions list: the selection across refinements, wrapping, scrolling, taking by key and by
// click, doing nothing while hidden, and its picture.
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/core/AssistCommandSuggestions.h"
#include "app/assistwindow/views/AssistSuggestionsView.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

// Names count from 1 but `preferred` is an index from 0, so numbered(3, 0) marks "/cmd1".
QList<AssistSuggestion> numbered(int count, std::optional<int> preferred = std::nullopt) {
    QList<AssistSuggestion> list;
    for (int i = 0; i < count; ++i) {
        AssistSuggestion suggestion;
        suggestion.completion = QStringLiteral("/cmd%1 ").arg(i + 1);
        suggestion.title = QStringLiteral("/cmd%1").arg(i + 1);
        suggestion.detail = QStringLiteral("Command number %1").arg(i + 1);
        // An empty optional equals no int, so without a preference no suggestion is marked.
        suggestion.startsSelected = preferred == i;
        list.append(suggestion);
    }
    return list;
}

// A list in a plain window without a layout, so that the list alone decides its geometry. The
// window owns the list. The handler keeps a pointer to the fixture, which stays valid because its
// QWidget member makes the fixture impossible to copy or move.
struct ListFixture {
    test::FakePreferences defaults;
    QWidget window;
    AssistSuggestionsView* list;
    QList<AssistSuggestion> taken;

    ListFixture() : list(new AssistSuggestionsView(defaults, &window)) {
        window.resize(560, 500);
        list->setGeometry(20, 40, 360, 400);
        list->onTake = [this](const AssistSuggestion& s) { taken.append(s); };
        window.show();
    }
};

// Without a preferred row the old index is kept but clamped to the new list: seven moves down from
// 0 give index 7, and with three suggestions left that becomes 2. A preferred row wins over the
// kept index.
TEST(AssistSuggestionsView, TheSelectionSurvivesARefinementUnlessAnotherRowIsPreferred) {
    struct Case {
        const char* what;
        int before;                   // suggestions shown first
        int moves;                    // then moved down this often
        QList<AssistSuggestion> now;  // then shown
        int selected;
    };
    const Case cases[] = {
        {"the 8th of 10, then 3: the last", 10, 7, numbered(3), 2},
        {"the 8th of 10, then 3 whose first is preferred", 10, 7, numbered(3, 0), 0},
        {"the 2nd of 4, then 4 whose 2nd is preferred", 4, 1, numbered(4, 1), 1},
        {"the 3rd of 4, then 4 whose 1st is preferred", 4, 2, numbered(4, 0), 0},
        {"nothing preferred keeps the clamped index", 4, 2, numbered(5), 2},
    };
    for (const Case& c : cases) {
        ListFixture f;
        f.list->showSuggestions(numbered(c.before));
        for (int i = 0; i < c.moves; ++i) f.list->moveSelection(1);
        f.list->showSuggestions(c.now);
        EXPECT_EQ(f.list->selected(), c.selected) << c.what;
        // Looks at every row, so that a second row still marked from before would be noticed.
        for (int i = 0; i < f.list->rows().size(); ++i)
            EXPECT_EQ(f.list->rows()[i]->isSelected(), i == c.selected) << c.what << " row " << i;
    }
}

TEST(AssistSuggestionsView, MovingWrapsAroundAndDismissingStartsOver) {
    ListFixture f;
    f.list->showSuggestions(numbered(5));
    f.list->moveSelection(-1);
    EXPECT_EQ(f.list->selected(), 4);
    f.list->moveSelection(1);
    EXPECT_EQ(f.list->selected(), 0);
    // Leaves the selection at 2 before dismissing, so that the 0 expected further down shows the
    // index was forgotten and not just unchanged.
    f.list->moveSelection(1);
    f.list->moveSelection(1);
    f.list->dismiss();
    EXPECT_FALSE(f.list->isVisible());
    EXPECT_TRUE(f.list->rows().isEmpty());
    f.list->showSuggestions(numbered(5, 3));
    EXPECT_EQ(f.list->selected(), 3);
    f.list->dismiss();
    f.list->showSuggestions(numbered(5));
    EXPECT_EQ(f.list->selected(), 0);
    f.list->showSuggestions({});
    EXPECT_FALSE(f.list->isVisible()) << "an empty list dismisses";
}

TEST(AssistSuggestionsView, ShowsTwelveRowsAndScrollsRowByRow) {
    ListFixture f;
    // Read before anything is shown: 40 + 400 - 1 = 439. With a height of 296 the top must then
    // move down to 144 for the bottom to stay in place.
    const int bottom = f.list->geometry().bottom();
    f.list->showSuggestions(numbered(20));
    // Twelve rows of 24 plus 8 around them, although there are 20 suggestions.
    EXPECT_EQ(f.list->height(), 288 + 8);
    EXPECT_EQ(f.list->geometry().bottom(), bottom) << "it grows upwards";
    QScrollBar* bar = f.list->scroller()->verticalScrollBar();
    // Eleven moves select index 11, whose row ends at 12 × 24 = 288, just inside the view. The
    // next row ends at 312, so the list scrolls by 312 - 288 = 24.
    for (int i = 0; i < 11; ++i) f.list->moveSelection(1);
    EXPECT_EQ(bar->value(), 0) << "the 12th row is still in view";
    f.list->moveSelection(1);
    EXPECT_EQ(bar->value(), 24) << "one row down";
    // Back to index 10, whose row starts at 240 and is well inside the visible 24 to 312, so
    // nothing scrolls. A list that scrolled on each move would fail here.
    f.list->moveSelection(-1);
    f.list->moveSelection(-1);
    EXPECT_EQ(bar->value(), 24);
    // From index 10 to index 0, which pulls the contents back to the top. One more move up wraps
    // to the last row, at 480 - 288 = 192.
    for (int i = 0; i < 10; ++i) f.list->moveSelection(-1);
    EXPECT_EQ(bar->value(), 0);
    f.list->moveSelection(-1);
    EXPECT_EQ(f.list->selected(), 19);
    EXPECT_EQ(bar->value(), 20 * 24 - 288) << "the last row at the bottom";

    // Fewer suggestions shrink the list to 80, again with the bottom edge held in place.
    f.list->showSuggestions(numbered(3));
    EXPECT_EQ(f.list->height(), 3 * 24 + 8);
    EXPECT_EQ(f.list->geometry().bottom(), bottom);
}

TEST(AssistSuggestionsView, TakingHandsOverTheSelectedSuggestion) {
    ListFixture f;
    QList<AssistSuggestion> list = numbered(4);
    list[1].completion.clear();  // informational: cannot be taken
    f.list->showSuggestions(list);
    EXPECT_TRUE(f.list->takeSelection());
    f.list->moveSelection(1);
    // The refused take must not reach the handler either: `taken` still holds one entry
    // afterwards.
    EXPECT_FALSE(f.list->takeSelection()) << "no completion: the composer handles Return itself";
    ASSERT_EQ(f.taken.size(), 1);
    EXPECT_EQ(f.taken[0], list[0]);

    // A click selects and takes in one step.
    QTest::mouseClick(f.list->rows()[3], Qt::LeftButton);
    ASSERT_EQ(f.taken.size(), 2);
    EXPECT_EQ(f.taken[1], list[3]);
    EXPECT_EQ(f.list->selected(), 3);
    EXPECT_TRUE(f.list->rows()[3]->isSelected());

    // A click whose handler shows new suggestions replaces the rows under it.
    f.list->onTake = [&](const AssistSuggestion&) { f.list->showSuggestions(numbered(2)); };
    // The handler swaps the rows while the click on one of them is still being handled, so the
    // clicked row must not be deleted under its own event.
    QTest::mouseClick(f.list->rows()[0], Qt::LeftButton);
    test::settle();
    EXPECT_EQ(f.list->rows().size(), 2);
}

TEST(AssistSuggestionsView, NothingMovesOrIsTakenWhileHidden) {
    ListFixture f;
    f.list->showSuggestions(numbered(4));
    // hide() and not dismiss(): the suggestions were not cleared, so being hidden must by itself
    // be enough to block moving and taking.
    f.list->hide();
    f.list->moveSelection(1);
    EXPECT_EQ(f.list->selected(), 0);
    EXPECT_FALSE(f.list->takeSelection());
    EXPECT_TRUE(f.taken.isEmpty());
    EXPECT_FALSE(f.list->isShowing());
}

TEST(AssistSuggestionsView, Screenshots) {
    test::FakePreferences defaults;
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(460, 400);
    auto* list = new AssistSuggestionsView(defaults, &window);
    list->setGeometry(24, 20, 400, 360);
    // Left empty, so the picture does not depend on any extension.
    QList<ExtensionDescription> extensions;
    list->showSuggestions(AssistCommandSuggestions::suggestions(QStringLiteral("/"), extensions));
    list->moveSelection(1);
    list->moveSelection(1);
    // The list keeps its bottom edge when it changes height, so its top is no longer where
    // setGeometry() put it. It is moved back first, and the window is then sized from its new
    // bottom edge.
    list->move(24, 20);
    window.resize(460, list->geometry().bottom() + 24);
    test::saveScreenshots(window, QStringLiteral("assist-suggestions"));
}

}  // namespace
}  // namespace quenmar
