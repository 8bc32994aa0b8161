// The evidence block: its heading, the plain rendering, rendering once through the reader, the height cap,
// measuring again on width changes, and its picture.
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/views/AssistEvidenceView.h"
#include "app/ui/Fonts.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

// Three lines start with a finding label; the last one does not, so the heading counts 3.
const QString kEvidence = QStringLiteral(
    "F1 orders grew by 18% week over week (pg_stat_user_tables, n_tup_ins).\n"
    "F2 the orders_created_at index is 4.2 GB, 31% bloat (pgstattuple).\n"
    "F3 autovacuum last ran on orders 9 days ago.\n"
    "Not covered: replica lag, disk latency on the primary.");

TEST(AssistEvidenceView, TheHeadingCountsTheFindingLines) {
    struct Case {
        QString text;
        QString heading;
    };
    // A line counts when it starts with F, digits and then a blank. In the fourth case "F12
    // counts" and "F3 yes" qualify, while the lone "F12", the indented "F1" and "Fx" do not, which
    // gives 2. Without findings the count is left out, and a single one takes the singular.
    const Case cases[] = {
        {QStringLiteral("Covered everything asked."), QStringLiteral("What this rests on")},
        {QStringLiteral("F1 one figure\nmore text"), QStringLiteral("What this rests on · 1 measurement")},
        {kEvidence, QStringLiteral("What this rests on · 3 measurements")},
        {QStringLiteral("F12 counts\n\nF12\n F1 indented\nFx no\nF3 yes"),
         QStringLiteral("What this rests on · 2 measurements")},
        {QString(), QStringLiteral("What this rests on")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssistEvidenceView::heading(c.text), c.heading) << c.text.toStdString();
        AssistEvidenceView view(c.text);
        EXPECT_EQ(view.toggle()->text(), QStringLiteral("▸ ") + c.heading);
        // The accessible name leaves out the arrow and puts the state into words instead.
        EXPECT_EQ(view.toggle()->accessibleName(), c.heading + QStringLiteral(", collapsed"));
    }
}

TEST(AssistEvidenceView, ThePlainRenderingEmphasisesFindingLabels) {
    const auto document =
        AssistEvidenceView::attributed(QStringLiteral("F12 counts\nF7\nplain F3 line"), QPalette());
    EXPECT_EQ(document->toPlainText(), QStringLiteral("F12 counts\nF7\nplain F3 line"));
    // Looks for the fragment that covers a position within a block. Fragments are positioned from
    // the start of the document, so the block's start is subtracted: block 1 starts at 11, and its
    // position 1 is 12 in the document.
    const auto weightAt = [&](int blockNumber, int position) {
        const QTextBlock block = document->findBlockByNumber(blockNumber);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (position >= fragment.position() - block.position() &&
                position < fragment.position() - block.position() + fragment.length())
                return fragment.charFormat().font().weight();
        }
        // No fragment covers the position. Thin is neither of the weights expected below, so the
        // check fails.
        return QFont::Thin;
    };
    EXPECT_EQ(weightAt(0, 0), QFont::DemiBold);
    // Position 4 is the "c" of "counts", just after the label "F12" and its blank.
    EXPECT_EQ(weightAt(0, 4), QFont::Normal);
    EXPECT_EQ(weightAt(1, 1), QFont::DemiBold) << "a lone label is emphasised too";
    EXPECT_EQ(weightAt(2, 6), QFont::Normal) << "only at the start of a line";
    const QTextBlockFormat format = document->begin().blockFormat();
    EXPECT_EQ(format.leftMargin(), 16);
    // A hanging indent: the first line starts at 16 - 16 = 0 and wrapped lines at 16, clear of the
    // label.
    EXPECT_EQ(format.textIndent(), -16);
    EXPECT_EQ(format.bottomMargin(), 4);
}

TEST(AssistEvidenceView, TheReaderIsFilledOnceAndEveryToggleReportsTheHeight) {
    auto reader = std::make_unique<test::FakeDetailsReader>();
    // Taken before the reader is moved into the view, because the local pointer is empty
    // afterwards; the counts are read through the record from then on.
    const auto record = reader->record();
    auto* view = new AssistEvidenceView(kEvidence, std::move(reader));
    int heightChanges = 0;
    view->onHeightChange = [&] { ++heightChanges; };
    auto window = test::hostWindow(view, 520);
    EXPECT_EQ(record->fills, 0) << "nothing is rendered until the block opens";
    QTest::mouseClick(view->toggle(), Qt::LeftButton);
    EXPECT_TRUE(view->isExpanded());
    EXPECT_EQ(view->toggle()->text(), QStringLiteral("▾ What this rests on · 3 measurements"));
    EXPECT_EQ(record->fills, 1);
    // The prefix comes from the fake reader, which shows that the reader filled the document and
    // not the plain rendering.
    EXPECT_EQ(view->documentView()->toPlainText(), QStringLiteral("reader: ") + kEvidence);
    EXPECT_GT(view->detailsHeight(), 0);
    view->toggleExpanded();
    EXPECT_EQ(view->detailsHeight(), 0);
    view->toggleExpanded();
    EXPECT_EQ(record->fills, 1) << "a filled reader is kept";
    // One report for each toggle: opened by the click, closed, opened again.
    EXPECT_EQ(heightChanges, 3);
    EXPECT_EQ(view->supporting(), kEvidence);
}

TEST(AssistEvidenceView, LongEvidenceStopsAt320AndScrolls) {
    QStringList lines;
    for (int i = 1; i <= 60; ++i) lines.append(QStringLiteral("F%1 a measurement the answer cites").arg(i));
    // Built without a reader, so the limit is checked on the plain rendering first.
    auto* plain = new AssistEvidenceView(lines.join(QLatin1Char('\n')));
    auto window = test::hostWindow(plain, 520);
    plain->toggleExpanded();
    test::settle();
    EXPECT_EQ(plain->detailsHeight(), 320);
    EXPECT_GT(plain->documentView()->verticalScrollBar()->maximum(), 0);

    auto reader = std::make_unique<test::FakeDetailsReader>();
    // Makes the fake report 1000, so the same limit of 320 has to hold for a height that comes
    // from a reader.
    reader->record()->height = 1000;
    auto* read = new AssistEvidenceView(kEvidence, std::move(reader));
    auto readerWindow = test::hostWindow(read, 520);
    read->toggleExpanded();
    EXPECT_EQ(read->detailsHeight(), 320);

    auto* shortText = new AssistEvidenceView(QStringLiteral("F1 one"));
    auto shortWindow = test::hostWindow(shortText, 520);
    shortText->toggleExpanded();
    // Short evidence takes only the room it needs. The bounds are loose because the exact height
    // depends on the font.
    EXPECT_GT(shortText->detailsHeight(), 18);
    EXPECT_LT(shortText->detailsHeight(), 60);
}

TEST(AssistEvidenceView, AWidthChangeMeasuresTheDetailsOnce) {
    auto reader = std::make_unique<test::FakeDetailsReader>();
    const auto record = reader->record();
    auto* view = new AssistEvidenceView(kEvidence, std::move(reader));
    auto window = test::hostWindow(view, 520);
    view->toggleExpanded();
    // A starting value: how often opening measures is left open, and only the increase after it is
    // checked.
    const int measured = record->measures;
    EXPECT_EQ(record->lastWidth, view->width() - 6);
    // Narrows the window by 100; the view has to follow and measure once, not once for each layout
    // pass.
    window->setFixedWidth(420);
    test::settle();
    EXPECT_EQ(record->measures, measured + 1);
    EXPECT_EQ(record->lastWidth, view->width() - 6);
    // Changes the height alone. A resize event still arrives, but the width it was measured for
    // still holds.
    view->resize(view->width(), view->height() + 5);
    test::settle();
    EXPECT_EQ(record->measures, measured + 1) << "the same width is not measured again";
}

TEST(AssistEvidenceView, Screenshots) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* closed = new AssistEvidenceView(kEvidence);
    auto* open = new AssistEvidenceView(kEvidence);
    layout->addWidget(closed);
    layout->addWidget(open);
    auto window = test::hostWindow(column, 560);
    // Opens one of two views with the same text, so the picture shows both states side by side in
    // one column.
    open->toggleExpanded();
    test::settle();
    test::fitWindow(*window);
    test::saveScreenshots(*window, QStringLiteral("assist-evidence"));
}

}  // namespace
}  // namespace quenmar
