// The activity block: its title, the placeholders, following new steps only for a reader at the bottom
// with nothing selected, the selection cut to a shorter text, one redraw per text, the height bounds, the
// reader path, and its picture.
#include "app/assistwindow/ActivityFixtures.h"
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/views/AssistActivityView.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::query;

// The text depends only on the number, so two calls with equal arguments give equal text, and
// steps(40) starts with the same thirty rows as steps(30).
QList<AssistDatabaseQuery> steps(int count, int from = 1) {
    QList<AssistDatabaseQuery> list;
    for (int i = from; i < from + count; ++i)
        list.append(query("ok", QStringLiteral("SELECT count(*) FROM orders WHERE region = %1").arg(i)));
    return list;
}

struct ActivityFixture {
    // Declared first so that it exists before the view is handed a reference to it, and is
    // destroyed only after the window.
    test::FakePreferences defaults;
    AssistActivityView* view;
    std::unique_ptr<QWidget> window;
    int heightChanges = 0;

    explicit ActivityFixture(std::unique_ptr<AssistDetailsReader> reader = nullptr)
        : view(new AssistActivityView(QStringLiteral("orders-db"), defaults, std::move(reader))) {
        // Set before the view is hosted, so changes during hosting may be counted too; a test
        // compares against a count it took itself. The callback holds the fixture's address, so
        // the fixture must stay where it was built.
        view->onHeightChange = [this] { ++heightChanges; };
        window = test::hostWindow(view, 520);
    }
    // Writing to the activity draws nothing by itself; refresh is what brings the title and the
    // text up to date.
    void update(const QList<AssistDatabaseQuery>& queries) {
        view->activity.queries = queries;
        view->refresh(true);
    }
    QScrollBar* bar() const { return view->documentView()->verticalScrollBar(); }
};

TEST(AssistActivityView, StartsCollapsedAndWaitingThenShowsWhatWasReported) {
    ActivityFixture f;
    EXPECT_EQ(f.view->toggle()->text(), QStringLiteral("▸ Activity · orders-db · Working…"));
    EXPECT_EQ(f.view->detailsHeight(), 0);
    f.view->toggleExpanded();
    EXPECT_EQ(f.view->toggle()->text(), QStringLiteral("▾ Activity · orders-db · Working…"));
    EXPECT_EQ(f.view->toggle()->accessibleName(),
              QStringLiteral("Activity · orders-db · Working…, expanded"));
    EXPECT_EQ(f.view->documentView()->toPlainText(), QStringLiteral("Waiting for a response…"));
    EXPECT_EQ(f.view->detailsHeight(), AssistActivityView::kMinimumHeight) << "never lower than 46 when open";

    // The placeholder follows the state: with no details to show, "Working…" reads as waiting,
    // while a finished state says that nothing was reported.
    f.view->activity.state = QStringLiteral("Complete");
    f.view->refresh(true);
    EXPECT_EQ(f.view->documentView()->toPlainText(), QStringLiteral("No activity details were reported."));
    f.update(steps(2));
    EXPECT_EQ(f.view->toggle()->text(), QStringLiteral("▾ Activity · orders-db · Complete · 2 updates"));
    // The formatter ends every line with a line feed.
    EXPECT_EQ(f.view->documentView()->toPlainText().trimmed(), f.view->activity.transcript(false));

    // Collapsed, only the title follows.
    f.view->toggleExpanded();
    // Kept from before the update, to show that the collapsed view leaves its two-step text alone
    // while the title already counts three.
    const QString drawn = f.view->drawnText();
    f.update(steps(3));
    EXPECT_EQ(f.view->drawnText(), drawn);
    EXPECT_EQ(f.view->toggle()->text(), QStringLiteral("▸ Activity · orders-db · Complete · 3 updates"));
}

// Height changes stand in for redraws: each new text adds one, and a refresh that yields the text
// already drawn adds none.
TEST(AssistActivityView, TheSameTextIsDrawnOnce) {
    ActivityFixture f;
    f.view->toggleExpanded();
    // Opening the view draws the placeholder, so counting starts from here and not from zero.
    const int afterOpening = f.heightChanges;
    f.update(steps(2));
    // A new list with the same contents: what is compared is the resulting text, not whether the
    // list was assigned again.
    f.update(steps(2));
    EXPECT_EQ(f.heightChanges, afterOpening + 1);
    f.view->showingReasoning = true;
    f.view->refresh(true);
    EXPECT_EQ(f.heightChanges, afterOpening + 1) << "no reasoning: the same text";
    f.view->activity.reasoning = QStringLiteral("The index is the likely cause.");
    f.view->refresh(true);
    EXPECT_EQ(f.heightChanges, afterOpening + 2);
    EXPECT_TRUE(
        f.view->documentView()->toPlainText().contains(QStringLiteral("The index is the likely cause.")));
}

// Each case opens thirty steps with the end in view, moves or selects, then grows the list to
// forty. The limit is a distance of 20 from the bottom: 15 away still follows, 30 away stays put.
TEST(AssistActivityView, FollowsNewStepsOnlyForAReaderAtTheBottomWithNothingSelected) {
    struct Case {
        const char* what;
        std::function<void(ActivityFixture&)> before;
        bool follows;
    };
    const Case cases[] = {
        {"at the bottom", [](ActivityFixture&) {}, true},
        {"within 20 of the bottom", [](ActivityFixture& f) { f.bar()->setValue(f.bar()->maximum() - 15); },
         true},
        {"scrolled up by more than 20",
         [](ActivityFixture& f) { f.bar()->setValue(f.bar()->maximum() - 30); }, false},
        {"with text selected",
         [](ActivityFixture& f) {
             QTextCursor cursor = f.view->documentView()->textCursor();
             cursor.setPosition(10);
             cursor.setPosition(20, QTextCursor::KeepAnchor);
             f.view->documentView()->setTextCursor(cursor);
         },
         false},
    };
    for (const Case& c : cases) {
        ActivityFixture f;
        f.view->toggleExpanded();
        f.update(steps(30));
        EXPECT_EQ(f.view->detailsHeight(), AssistActivityView::kMaximumHeight) << c.what;
        // The cases scroll back by up to 30. With a shorter range the bar would stop at its
        // minimum, and the distance under test would never be reached.
        ASSERT_GT(f.bar()->maximum(), 40) << c.what;
        EXPECT_EQ(f.bar()->value(), f.bar()->maximum()) << c.what << ": the end in view";
        c.before(f);
        // Read after the case's own step, because setting a text cursor may itself scroll the
        // document.
        const int origin = f.bar()->value();
        f.update(steps(40));
        if (c.follows) {
            EXPECT_EQ(f.bar()->value(), f.bar()->maximum()) << c.what;
        } else {
            EXPECT_EQ(f.bar()->value(), origin) << c.what << ": left where the user put it";
        }
    }
}

// The selection covers six steps when the text shrinks to two, so its end would lie beyond the
// document. It is cut to the new end, not dropped.
TEST(AssistActivityView, ASelectionReachingPastAShorterTextIsCutToIt) {
    ActivityFixture f;
    f.view->toggleExpanded();
    f.update(steps(6));
    f.view->documentView()->selectAll();
    f.update(steps(2));
    const QTextCursor cursor = f.view->documentView()->textCursor();
    EXPECT_EQ(cursor.selectionStart(), 0);
    // The character count includes the paragraph separator that ends a document, so the last
    // position a cursor can take is one less.
    EXPECT_EQ(cursor.selectionEnd(), f.view->documentView()->document()->characterCount() - 1);
}

TEST(AssistActivityView, TheReaderDrawsTheDetailsWhenThereIsOne) {
    auto reader = std::make_unique<test::FakeDetailsReader>();
    // Fetched before the reader is moved into the fixture, since the local pointer is empty
    // afterwards.
    const auto record = reader->record();
    // Far taller than the view allows, so the height checked below is the upper bound and not the
    // reader's own figure.
    record->height = 2000;
    ActivityFixture f(std::move(reader));
    f.view->toggleExpanded();
    EXPECT_EQ(record->fills, 0) << "the placeholder is not the reader's to render";
    EXPECT_EQ(f.view->documentView()->toPlainText(), QStringLiteral("Waiting for a response…"));
    f.update(steps(2));
    EXPECT_EQ(record->fills, 1);
    EXPECT_EQ(f.view->documentView()->toPlainText(),
              QStringLiteral("reader: ") + f.view->activity.transcript(false));
    EXPECT_EQ(f.view->detailsHeight(), AssistActivityView::kMaximumHeight);
    EXPECT_EQ(record->lastWidth, f.view->width() - 6);
    // The same text again: the reader is not asked a second time, so the count of fills stays at
    // one.
    f.update(steps(2));
    EXPECT_EQ(record->fills, 1);
}

// One collapsed and one open block, the open one with a step of several statuses, including one
// that has no statement, and with reasoning shown.
TEST(AssistActivityView, Screenshots) {
    test::FakePreferences defaults;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* closed = new AssistActivityView(QStringLiteral("orders-db"), defaults);
    closed->activity.queries = steps(3);
    closed->activity.state = QStringLiteral("Complete");
    closed->refresh();
    auto* open = new AssistActivityView(QStringLiteral("orders-db"), defaults);
    open->activity.queries = {
        query("ok",
              QStringLiteral("SELECT relname, n_tup_ins FROM pg_stat_user_tables ORDER BY n_tup_ins DESC")),
        query("running", QStringLiteral("SELECT pg_size_pretty(pg_relation_size('orders_created_at'))")),
        query("refused", QStringLiteral("DELETE FROM orders WHERE created_at < now() - interval '1 year'"),
              QStringLiteral("writes are not allowed on this connection")),
        query("full", std::nullopt, std::nullopt),
    };
    open->activity.reasoning = QStringLiteral("Growth is concentrated in orders; checking index bloat next.");
    open->showingReasoning = true;
    // Adding the views to the layout makes them children of the column, which then deletes them.
    layout->addWidget(closed);
    layout->addWidget(open);
    auto window = test::hostWindow(column, 560);
    // Opened only after hosting, so the details are laid out at the width the window gives them.
    open->toggleExpanded();
    test::settle();
    test::fitWindow(*window);
    test::saveScreenshots(*window, QStringLiteral("assist-activity"));
}

}  // namespace
}  // namespace quenmar
