// The reader inside the activity and evidence blocks: the blocks show the reader's rendering in its own
// text view, sized by its height at their width; and their picture.
#include "app/assistwindow/ActivityFixtures.h"
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/views/AssistActivityView.h"
#include "app/assistwindow/views/AssistEvidenceView.h"
#include "app/assistwindow/views/AssistReaderDetails.h"
#include "app/rendering/views/AssistReaderTextView.h"
#include "support/FakePreferences.h"
#include "support/widgets/WidgetTesting.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::query;

TEST(AssistReaderDetails, theBlocksShowTheReadersRenderingAndItsHeight) {
    test::FakePreferences defaults;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Each block gets a reader of its own and owns it, so the two text views are independent of
    // each other.
    auto* activity = new AssistActivityView(QStringLiteral("orders-db"), defaults,
                                            std::make_unique<AssistReaderDetails>());
    // One query that ran and one that was refused with a reason, so that the rendering has both
    // kinds to show.
    activity->activity.queries = {
        query("ok", QStringLiteral("SELECT count(*) FROM orders")),
        query("refused", QStringLiteral("DELETE FROM orders"), QStringLiteral("writes are not allowed")),
    };
    activity->activity.reasoning = QStringLiteral("Counting first, then the plan.");
    auto* evidence = new AssistEvidenceView(
        QStringLiteral("F1 The orders table has 1,204,311 rows.\nF2 No index on `created_at`."),
        std::make_unique<AssistReaderDetails>());
    layout->addWidget(activity);
    layout->addWidget(evidence);
    auto window = test::hostWindow(column, 560);
    // Expanding and refreshing change the heights, so events are settled and the window fitted
    // before anything is measured. The window's width is fixed and stays the same throughout.
    activity->toggleExpanded();
    activity->refresh();
    evidence->toggleExpanded();
    test::settle();
    test::fitWindow(*window);

    // qobject_cast gives null for any other class, so the two assertions prove that the text views
    // are the reader's, and they guard the calls below.
    auto* steps = qobject_cast<AssistReaderTextView*>(activity->documentView());
    auto* findings = qobject_cast<AssistReaderTextView*>(evidence->documentView());
    ASSERT_NE(steps, nullptr);
    ASSERT_NE(findings, nullptr);
    EXPECT_TRUE(steps->isScrollable());
    EXPECT_TRUE(steps->toPlainText().contains(QStringLiteral("Thinking:")));
    EXPECT_TRUE(findings->toPlainText().startsWith(QStringLiteral("F1 The orders table")));
    // The text is measured 6 narrower than the block, and 4 is added to its height. For a block
    // 528 wide (560 less two margins of 16) that means measuring at 522. The tolerance of 1 allows
    // for rounding.
    EXPECT_NEAR(evidence->detailsHeight(), findings->contentHeight(evidence->width() - 6) + 4, 1);
    test::saveScreenshots(*window, QStringLiteral("assist-reader-details"));
}

}  // namespace
}  // namespace quenmar
