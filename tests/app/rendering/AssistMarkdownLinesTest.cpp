// The line classifiers that the Markdown and reader renderers share.
#include "app/rendering/AssistMarkdown.h"

#include <gtest/gtest.h>

#include "support/GTestQtPrinters.h"

namespace quenmar {
namespace {

using namespace AssistMarkdown;
using namespace Qt::StringLiterals;

// Feeds literal lines to the classifiers and compares the whole result, not just whether a line
// was recognised. A classifier that can refuse a line answers with an empty optional, while
// indentWidth and dropColumns always give a value. The tests share no state and can run in any
// order. In the table-driven ones a failing row prints its line.
TEST(AssistMarkdownLines, openingFenceCountsBackticksWhenTheRestHasNone) {
    const struct {
        QString line;
        // The length of the opening run, at least three. A backtick later in the line, as in
        // ```a`b, or text before the run refuses it.
        std::optional<int> fence;
    } cases[] = {
        {u"```"_s, 3},         {u"```swift"_s, 3},        {u"````"_s, 4},
        {u"`````` x"_s, 6},    {u"``"_s, std::nullopt},   {u"```a`b"_s, std::nullopt},
        {u""_s, std::nullopt}, {u"x```"_s, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(openingFence(c.line), c.fence) << c.line.toStdString();
}

TEST(AssistMarkdownLines, indentWidthCountsTabsAsFourWhereverTheyStand) {
    EXPECT_EQ(indentWidth(u"    x"_s), 4);
    EXPECT_EQ(indentWidth(u"\tx"_s), 4);
    // A tab adds a flat four instead of moving to the next tab stop: one blank and a tab make 1 +
    // 4 = 5.
    EXPECT_EQ(indentWidth(u" \tx"_s), 5);
    EXPECT_EQ(indentWidth(u"\t\t"_s), 8);
    // Counting stops at the first character that is not a blank, so trailing blanks add nothing.
    EXPECT_EQ(indentWidth(u"x    "_s), 0);
}

TEST(AssistMarkdownLines, listItemRecognisesBulletsAndNumbersAsWritten) {
    const struct {
        QString line;
        // Indent, marker and text. The three bullet signs all become •, while a number keeps its
        // own delimiter. A number may have nine digits at most, ASCII only, and may stand before
        // empty text, which a bullet may not.
        std::optional<ListItem> item;
    } cases[] = {
        {u"- a"_s, ListItem{u""_s, u"•"_s, u"a"_s}},
        {u"  * a b"_s, ListItem{u"  "_s, u"•"_s, u"a b"_s}},
        {u"+ x"_s, ListItem{u""_s, u"•"_s, u"x"_s}},
        {u"\t3) x"_s, ListItem{u"\t"_s, u"3)"_s, u"x"_s}},
        {u"12. twelve"_s, ListItem{u""_s, u"12."_s, u"twelve"_s}},
        {u"1. "_s, ListItem{u""_s, u"1."_s, u""_s}},
        {u"123456789. nine digits"_s, ListItem{u""_s, u"123456789."_s, u"nine digits"_s}},
        {u"1234567890. ten digits"_s, std::nullopt},
        {u"-a"_s, std::nullopt},
        {u"- "_s, std::nullopt},
        {u"1.a"_s, std::nullopt},
        {u"1."_s, std::nullopt},
        {u"a. x"_s, std::nullopt},
        {u"٣. arabic digit"_s, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(listItem(c.line), c.item) << c.line.toStdString();
}

TEST(AssistMarkdownLines, dropColumnsTakesBlanksWorthUpToTheColumns) {
    EXPECT_EQ(dropColumns(u"    x"_s, 4), u"x"_s);
    // Six blanks less four columns leave two.
    EXPECT_EQ(dropColumns(u"      x"_s, 4), u"  x"_s);
    EXPECT_EQ(dropColumns(u"\tx"_s, 4), u"x"_s);
    EXPECT_EQ(dropColumns(u"  \t x"_s, 4), u" x"_s);  // the tab goes whole though two columns remained
    EXPECT_EQ(dropColumns(u"x"_s, 4), u"x"_s);
    EXPECT_EQ(dropColumns(u"  x"_s, 0), u"  x"_s);
    // Zero or negative columns leave the line as it is.
    EXPECT_EQ(dropColumns(u"  x"_s, -2), u"  x"_s);
    // Fewer blanks than columns is no error; what there is goes.
    EXPECT_EQ(dropColumns(u"   "_s, 4), u""_s);
}

TEST(AssistMarkdownLines, cellsSplitFramedAndUnframedRows) {
    const struct {
        QString line;
        // One outer pipe is enough of a frame, so a| is a row of one cell. Blanks around a cell
        // are trimmed, and a backslash is dropped only before a pipe.
        std::optional<QStringList> cells;
    } cases[] = {
        {u"| a | b |"_s, QStringList{u"a"_s, u"b"_s}},
        {u"  a | b  "_s, QStringList{u"a"_s, u"b"_s}},
        {u"|a|"_s, QStringList{u"a"_s}},
        {u"a|"_s, QStringList{u"a"_s}},
        {u"|"_s, QStringList{u""_s}},
        {u"| a \\| b |"_s, QStringList{u"a | b"_s}},
        {u"| a | b\\|"_s, QStringList{u"a"_s, u"b|"_s}},  // an escaped pipe at the end is no frame
        {u"| a\\b |"_s, QStringList{u"a\\b"_s}},
        {u"a \\| b"_s, std::nullopt},  // one cell and no frame
        {u"no pipe"_s, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cells(c.line), c.cells) << c.line.toStdString();
}

TEST(AssistMarkdownLines, tableNeedsAHeaderAndAMatchingSeparator) {
    const QStringList framed{u"| a | b |"_s, u"|---|:--:|"_s, u"| 1 | 2 |"_s, u"| x | y | z |"_s};
    // The result holds the rows, header first and separator left out, and the index of the first
    // line after the table. The row with three cells does not fit two columns, so the table ends
    // at 3.
    EXPECT_EQ(table(framed, 0), (Table{{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}}, 3}));
    EXPECT_EQ(table({u"a | b"_s, u"--- | ---"_s}, 0), (Table{{{u"a"_s, u"b"_s}}, 2}));
    // The index counts from the start of the list, not from the table's first line: starting at 1,
    // two lines lead to 3 only if a row follows, and here the end is 2 + 1 = 3 less none.
    EXPECT_EQ(table({u"x"_s, u"| a |"_s, u"|-|"_s}, 1), (Table{{{u"a"_s}}, 2}));
    EXPECT_EQ(table({u"a | b"_s, u"no pipe"_s}, 0), std::nullopt);
    EXPECT_EQ(table({u"| a |"_s}, 0), std::nullopt);
    EXPECT_EQ(table({u"| a | b |"_s, u"| - | x |"_s}, 0), std::nullopt);
    // The separator must have as many cells as the header, here one against two.
    EXPECT_EQ(table({u"| a | b |"_s, u"| - |"_s}, 0), std::nullopt);
}

TEST(AssistMarkdownLines, headingTakesLevelsOneToSixAndDropsAClosingRun) {
    const struct {
        QString line;
        // A closing run is dropped only when a blank sets it off, so word# keeps its sign and ## #
        // leaves an empty title. The opening run needs a blank or tab after it, which # alone
        // lacks.
        std::optional<Heading> heading;
    } cases[] = {
        {u"## Title ##"_s, Heading{2, u"Title"_s}},
        {u"# word#"_s, Heading{1, u"word#"_s}},
        {u"## #"_s, Heading{2, u""_s}},
        {u"###### six"_s, Heading{6, u"six"_s}},
        {u"#\tTab"_s, Heading{1, u"Tab"_s}},
        {u"# a # b"_s, Heading{1, u"a # b"_s}},
        {u"#Word"_s, std::nullopt},
        {u"####### seven"_s, std::nullopt},
        {u"#"_s, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(heading(c.line), c.heading) << c.line.toStdString();
}

}  // namespace
}  // namespace quenmar
