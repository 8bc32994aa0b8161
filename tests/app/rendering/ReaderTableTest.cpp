// Fitting reader tables: measures through the measurer, the shares of a table that fits, the word and
// segment floors of one that does not, and the break-hint flag; the cells' styles as the builder makes them.
#include "app/rendering/AssistReader.h"
#include "app/rendering/ReaderTable.h"

#include <gtest/gtest.h>

#include "support/ui/FakeTextMeasurer.h"

#include <memory>
#include <stdexcept>

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

// Cells at 10 px, one pixel per unit: a cell's width is its length.
StyledText cell(const QString& text) {
    return StyledText(text, TextStyle::plain(StyledFont::system(10), TextColor()));
}

struct Fixture {
    test::FakeTextMeasurer measurer;
    Fixture() { measurer.setUnitWidth(10, 1); }

    ReaderTable table(const QList<QStringList>& rows) {
        ReaderTable made(int(rows.size()), rows.isEmpty() ? 0 : int(rows.first().size()));
        QList<QList<StyledText>> cells;
        for (const QStringList& row : rows) {
            QList<StyledText> styled;
            for (const QString& text : row) styled.append(cell(text));
            cells.append(styled);
        }
        StyledMeasure measure(measurer);
        made.measure(cells, measure);
        return made;
    }
};

TEST(ReaderTable, measuresWidestCellWordAndSegmentPlusPadding) {
    Fixture f;
    const ReaderTable table = f.table({{u"ab cdef"_s, u"x"_s}, {u"a/bc.d-e_fg h"_s, u"yy"_s}});
    EXPECT_EQ(table.ideal(), (std::vector<double>{13 + 38, 2 + 38}));
    // Words: "a/bc.d-e_fg" (11); pieces after break characters: "a/", "bc.", "d-", "e_", "fg", "h", "cdef".
    EXPECT_EQ(table.token(), (std::vector<double>{11 + 38, 2 + 38}));
    EXPECT_EQ(table.segment(), (std::vector<double>{4 + 38, 2 + 38}));
}

TEST(ReaderTable, aTableThatFitsTakesItsShareOfAtLeastATenth) {
    Fixture f;
    struct Case {
        QList<QStringList> rows;
        double available;
        double percent;
    };
    const QString sixtyTwo(62, u'a');
    for (const Case& c :
         {Case{{{sixtyTwo, sixtyTwo}}, 760, 200.0 / 760 * 100}, Case{{{u"abcdefghijkl"_s}}, 760, 10}}) {
        ReaderTable table = f.table(c.rows);
        table.apply(c.available);
        EXPECT_NEAR(table.percent(), c.percent, 1e-9);
        EXPECT_FALSE(table.needsBreakHints());
        double sum = 0;
        for (const double w : table.widths()) sum += w;
        EXPECT_NEAR(sum, c.percent / 100 * c.available, 1e-9);
    }
    ReaderTable even = f.table({{sixtyTwo, sixtyTwo}});
    even.apply(760);
    EXPECT_EQ(even.columnPercents(), (std::vector<double>{50, 50}));
    // Its cells fit on one line down to the width of their lines and padding, not below.
    EXPECT_TRUE(even.fitsOnOneLine(200));
    EXPECT_FALSE(even.fitsOnOneLine(199.5));
    EXPECT_FALSE(f.table({}).fitsOnOneLine(760));
}

TEST(ReaderTable, narrowTablesFloorAtWordsThenSegmentsAndShareTheRest) {
    Fixture f;
    // Ideal 138 and 78; words 58 and 78; segments 48 and 42.
    ReaderTable table = f.table({{u"aaaaaaaaaa/bbbbbbbbbb cccccccccc"_s.left(32),
                                  u"dddd.eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"_s.left(40)}});
    const std::vector<double> ideal = table.ideal();
    const std::vector<double> token = table.token();
    const std::vector<double> segment = table.segment();

    // Between the words and the ideal: each column gets its word and a share of what it lacks.
    const double roomy = token[0] + token[1] + 10;
    table.apply(roomy);
    EXPECT_EQ(table.percent(), 100);
    EXPECT_FALSE(table.needsBreakHints());
    EXPECT_NEAR(table.widths()[0] + table.widths()[1], roomy, 1e-9);
    EXPECT_GT(table.widths()[0], token[0]);

    // Below the words: the smaller of word and segment, and break hints.
    table.apply(token[0] + token[1] - 1);
    EXPECT_TRUE(table.needsBreakHints());
    EXPECT_GE(table.widths()[0], std::min(token[0], segment[0]) - 1e-9);

    // Widening again clears the flag; no room changes nothing.
    table.apply(ideal[0] + ideal[1]);
    EXPECT_FALSE(table.needsBreakHints());
    const std::vector<double> widths = table.widths();
    table.apply(0);
    EXPECT_EQ(table.widths(), widths);
}

TEST(ReaderTable, theBuilderSetsHeaderRowStripesAlignmentAndMargins) {
    test::FakeTextMeasurer measurer;
    const auto styleOf = [&](const QString& answer, const QString& cellText) {
        const StyledText text =
            AssistReader::attributed(answer, TextColor(TextColorRole::accentText), std::nullopt, measurer);
        const qsizetype at = text.string().indexOf(cellText);
        EXPECT_GE(at, 0) << cellText.toStdString();
        return text.styleAt(std::max<qsizetype>(at, 0));
    };
    // A cell's paragraph style and box; a cell without one ends the test instead of reading nothing.
    const auto paragraphOf = [&](const QString& answer, const QString& cellText) {
        return styleOf(answer, cellText).paragraph.value();
    };
    const auto boxOf = [&](const QString& answer, const QString& cellText) {
        const std::shared_ptr<TextBox> box = paragraphOf(answer, cellText).box;
        if (!box) throw std::runtime_error(cellText.toStdString() + " is set in no box");
        return *box;
    };
    const QString answer = u"| a | b | c |\n|:--:|--:|---|\n| 1 | 2 | 3 |\n| 4 | 5 | 6 |\n"_s;
    EXPECT_EQ(paragraphOf(answer, u"a"_s).alignment, TextAlignment::center);
    EXPECT_EQ(paragraphOf(answer, u"b"_s).alignment, TextAlignment::right);
    EXPECT_EQ(paragraphOf(answer, u"c"_s).alignment, TextAlignment::natural);
    EXPECT_EQ(styleOf(answer, u"a"_s).font, StyledFont::system(14, FontWeight::semibold));
    EXPECT_EQ(boxOf(answer, u"a"_s).background, TextColor(TextColorRole::label, 0.09));
    EXPECT_EQ(boxOf(answer, u"1"_s).background, std::nullopt);
    EXPECT_EQ(boxOf(answer, u"4"_s).background, TextColor(TextColorRole::label, 0.025));
    EXPECT_EQ(boxOf(answer, u"4"_s).margin.bottom, 6);
    EXPECT_EQ(boxOf(answer, u"1"_s).margin.bottom, 0);

    // A header-only table: one row with the header's top margin and the last row's bottom margin.
    const TextBox only = boxOf(u"| h | i |\n|---|---|\n"_s, u"h"_s);
    ASSERT_TRUE(only.table);
    EXPECT_EQ(only.table->rowCount(), 1);
    EXPECT_EQ(only.margin.top, 6);
    EXPECT_EQ(only.margin.bottom, 6);
    // Code in a header keeps its font.
    const TextStyle code = styleOf(u"| `k` |\n|---|\n"_s, u"k"_s);
    ASSERT_TRUE(code.font);
    EXPECT_TRUE(code.font->isFixedPitch());
}

}  // namespace
}  // namespace quenmar
