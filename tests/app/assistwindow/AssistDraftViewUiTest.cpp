// The draft block: its note and text, a repeated draft leaving the label alone, wrapping within the
// transcript, and its picture.
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/views/AssistDraftView.h"
#include "app/assistwindow/views/AssistWrappingText.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(AssistDraftView, ShowsEachNewDraftAndLeavesTheLabelAloneForTheSameOne) {
    AssistDraftView view;
    // The note is there before the first draft arrives, while the body is still empty.
    EXPECT_EQ(view.note()->text(), QStringLiteral("Checking when finished"));
    EXPECT_EQ(view.body()->text(), QString());
    view.setDraft(QStringLiteral("The orders table grew"));
    EXPECT_EQ(view.draft(), QStringLiteral("The orders table grew"));
    EXPECT_EQ(view.body()->text(), QStringLiteral("The orders table grew"));
    // Marked behind the view's back: a repeated draft must not write the label again.
    view.body()->setText(QStringLiteral("untouched"));
    // Writing the label again would wipe out the marker, so its survival shows that an equal draft
    // is skipped.
    view.setDraft(QStringLiteral("The orders table grew"));
    EXPECT_EQ(view.body()->text(), QStringLiteral("untouched"));
    // A longer draft replaces the whole text; it is not appended to what is shown.
    view.setDraft(QStringLiteral("The orders table grew by 18%"));
    EXPECT_EQ(view.body()->text(), QStringLiteral("The orders table grew by 18%"));
}

TEST(AssistDraftView, ALongDraftWrapsInsteadOfWideningTheWindowAndCanBeSelected) {
    auto* view = new AssistDraftView;
    // 300 letters without a blank: wrapping between words alone could not hold the width, so the
    // line has to break inside the address.
    const QString address = QStringLiteral("https://example.org/") + QString(300, QLatin1Char('a'));
    view->setDraft(QStringLiteral("A long draft that goes on and on. ").repeated(20) + address);
    auto window = test::hostWindow(view, 400);
    test::settle();
    EXPECT_EQ(window->width(), 400);
    // At most 400 - 32 - 24 = 344 remain for the text.
    EXPECT_LE(view->body()->width(), 400 - 32 - 24);
    // Twenty sentences of 34 characters and an address of 320 make 1000 characters, which need far
    // more than five lines at this width.
    EXPECT_GT(view->body()->height(), 5 * view->body()->fontMetrics().height()) << "wrapped onto many lines";
    EXPECT_TRUE(view->body()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    view->body()->selectAll();
    // Wrapping is only visual: the selected text still holds the address in one piece, without
    // breaks added to it.
    EXPECT_TRUE(view->body()->textCursor().selectedText().endsWith(address));
}

TEST(AssistDraftView, Screenshots) {
    auto* view = new AssistDraftView;
    view->setDraft(QStringLiteral(
        "The orders table grew by about 18% last week, mostly from the checkout service's retries. The "
        "orders_created_at index is bloated (31%), and autovacuum has not run on the table for nine days, "
        "so queries filtering on created_at read far more pages than they need."));
    auto window = test::hostWindow(view, 520);
    test::fitWindow(*window);
    test::saveScreenshots(*window, QStringLiteral("assist-draft"));
}

}  // namespace
}  // namespace quenmar
