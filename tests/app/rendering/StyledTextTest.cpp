// The styled-text model: runs stay canonical (no empty runs, no equal neighbours) through every edit.
#include "app/rendering/StyledText.h"

#include <gtest/gtest.h>

#include "StyledTextDump.h"
#include "support/GTestQtPrinters.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

const TextStyle kBody = TextStyle::plain(StyledFont::system(13), TextColor(TextColorRole::label));

// Differs from kBody in weight alone, which is enough to keep two neighbouring runs apart.
TextStyle bold() {
    TextStyle style = kBody;
    style.font->weight = FontWeight::semibold;
    return style;
}

TEST(StyledText, appendingMergesEqualNeighboursAndSkipsEmptyText) {
    StyledText text(u"ab"_s, kBody);
    // Kept as a run, this empty bold text would stand between "ab" and "cd" and stop them merging.
    // Skipped, it leaves "abcd" and "ef".
    text.append(u""_s, bold());
    text.append(u"cd"_s, kBody);
    text.append(StyledText(u"ef"_s, bold()));
    EXPECT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(text.string(), u"abcdef"_s);
    EXPECT_EQ(text.length(), 6);
}

TEST(StyledText, editsSplitAtTheirEdgesAndMergeAgain) {
    StyledText text(u"abcdef"_s, kBody);
    // The arguments are a start and a count: "cd" is cut out of the single run, leaving three.
    text.edit(2, 2, [](TextStyle& style) { style.underline = true; });
    EXPECT_EQ(test::dump(text),
              u"\"ab\" system-13 fg:label\n\"cd\" system-13 fg:label underline\n"
              u"\"ef\" system-13 fg:label\n"_s);
    // Position 3 is the last character of the edited range and 4 the first one after it.
    EXPECT_TRUE(text.styleAt(3).underline);
    EXPECT_FALSE(text.styleAt(4).underline);
    // Undoing the change makes the three styles equal again, so they must become one run.
    text.edit(2, 2, [](TextStyle& style) { style.underline = false; });
    EXPECT_EQ(text.runs().size(), 1u);
    text.edit(4, 100, [](TextStyle& style) { style.strikethrough = true; });  // clipped to the text
    // The piece from 3 to 5 crosses the edge at 4, so it must come out as a plain "d" and a struck
    // "e".
    EXPECT_EQ(text.mid(3, 2), [] {
        StyledText expected(u"d"_s, kBody);
        TextStyle struck = kBody;
        struck.strikethrough = true;
        expected.append(u"e"_s, struck);
        return expected;
    }());
}

TEST(StyledText, aStyleReadOutsideTheTextIsTheDefault) {
    const StyledText text(u"ab"_s, bold());
    EXPECT_EQ(text.styleAt(1), bold());
    // In a text of two characters, 2 is the first position outside.
    for (const qsizetype position : {qsizetype(-1), qsizetype(2), qsizetype(50)})
        EXPECT_EQ(text.styleAt(position), TextStyle()) << position;
    EXPECT_EQ(StyledText().styleAt(0), TextStyle());
}

// Many ranges in one pass give what one edit per range gives, across and inside runs.
TEST(StyledText, editingManyRangesAtOnceEqualsEditingEach) {
    StyledText text(u"ab"_s, kBody);
    text.append(u"cdef"_s, bold());
    text.append(u"gh"_s, kBody);
    const auto underline = [](TextStyle& style) { style.underline = true; };
    using Ranges = QList<std::pair<qsizetype, qsizetype>>;
    // The runs meet at 2 and 6. The ranges cover the whole text, cross both edges, touch each
    // other, match the bold run exactly, take the two ends, and include an empty one. In each list
    // they ascend and do not overlap.
    for (const Ranges& ranges : {Ranges{}, Ranges{{0, 8}}, Ranges{{1, 2}, {4, 1}, {5, 3}}, Ranges{{2, 4}},
                                 Ranges{{0, 1}, {7, 1}}, Ranges{{3, 0}, {3, 1}}}) {
        StyledText each = text;
        for (const auto& [start, count] : ranges) each.edit(start, count, underline);
        StyledText once = text;
        once.edit(ranges, underline);
        EXPECT_EQ(once, each) << test::dump(once).toStdString();
    }
}

TEST(StyledText, removingAndInsertingKeepTheRunsCanonical) {
    StyledText text(u"ab"_s, kBody);
    text.append(u"(x)"_s, bold());
    text.append(u"cd"_s, kBody);
    // Takes out the whole bold run, so the two body runs become neighbours and must merge.
    text.remove(2, 3);
    EXPECT_EQ(text, StyledText(u"abcd"_s, kBody));
    // Lands inside the single run and splits it: "ab", "--", "cd".
    text.insert(2, u"--"_s, bold());
    EXPECT_EQ(text.string(), u"ab--cd"_s);
    EXPECT_EQ(text.runs().size(), 3u);
    // Position 6 is the end of the text; the equal style joins the last run, so the count stays at
    // three.
    text.insert(6, u"!"_s, kBody);
    EXPECT_EQ(text.runs().size(), 3u);
    // The callback may change styles freely; runs it makes equal must be merged afterwards.
    text.forEachRun([](qsizetype, const QString&, TextStyle& style) { style = kBody; });
    EXPECT_EQ(text, StyledText(u"ab--cd!"_s, kBody));
}

}  // namespace
}  // namespace quenmar
