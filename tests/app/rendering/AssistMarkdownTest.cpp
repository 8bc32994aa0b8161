// The Markdown block walk: what each line becomes and where blocks begin and end.
#include "app/rendering/AssistMarkdown.h"

#include <gtest/gtest.h>

#include "StyledTextDump.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeTextMeasurer.h"

namespace quenmar {
namespace assist_markdown_test {
namespace {

using namespace Qt::StringLiterals;

const TextColor kTint(TextColorRole::accentText);

StyledText render(const QString& text) {
    const test::FakeTextMeasurer measurer;
    return AssistMarkdown::attributed(text, kTint, measurer);
}

// The font of each output line's first character, "-" for an empty line.
QStringList lineFonts(const StyledText& text) {
    QStringList fonts;
    // Offset of the line's first character in the whole string. Each step adds the line and its
    // newline: for "a", an empty line and "b" the offsets are 0, 2 and 3.
    qsizetype start = 0;
    for (const QString& line : text.string().split(u'\n')) {
        if (line.isEmpty()) {
            fonts << u"-"_s;
        } else {
            const std::optional<StyledFont>& font = text.styleAt(start).font;
            fonts << (font && font->isFixedPitch() ? u"mono"_s : u"system"_s);
        }
        start += line.size() + 1;
    }
    return fonts;
}

const TextStyle& styleOfLine(const StyledText& text, int line) {
    qsizetype start = 0;
    const QStringList lines = text.string().split(u'\n');
    // The result is a reference, so a caller that renders into a temporary has to read it within
    // the same expression, as the title check with the colon does.
    for (int i = 0; i < line && i < lines.size(); ++i) start += lines.at(i).size() + 1;
    return text.styleAt(start);
}

// The paragraph style and the font of a line; a line without one ends the test instead of reading nothing.
const ParagraphStyle& paragraphOfLine(const StyledText& text, int line) {
    return styleOfLine(text, line).paragraph.value();
}
const StyledFont& fontOfLine(const StyledText& text, int line) {
    return styleOfLine(text, line).font.value();
}

TEST(AssistMarkdown, linesStayLinesAndLineEndsAreAllOne) {
    EXPECT_TRUE(render(u""_s).isEmpty());
    EXPECT_EQ(render(u"a\n\nb"_s).string(), u"a\n\nb"_s);
    EXPECT_EQ(render(u"a\n"_s).string(), u"a\n"_s);
    // Whole styled texts are compared, so the attributes must agree too. A CR LF pair has to count
    // as one end, or the left side would gain an empty line.
    EXPECT_EQ(render(u"a\r\nb\rc\n"_s), render(u"a\nb\nc\n"_s));
    // The separators between pieces carry no attributes.
    EXPECT_EQ(test::dump(render(u"a\nb"_s).mid(1, 1)), u"\"\\n\"\n"_s);
}

// A fence closes at a run of backticks at least as long as the one that opened it: after four, the
// line of three is code and the line of five ends the block. Fence lines and the word after an
// opening fence leave no output, so an empty block adds not even a blank line. Code lines lose at
// most the opener's own indent.
TEST(AssistMarkdown, fencedCodeRunsToItsClosingFence) {
    const struct {
        QString text;
        QString string;
        QStringList fonts;
    } cases[] = {
        {u"```\nx\ny"_s, u"x\ny"_s, {u"mono"_s, u"mono"_s}},  // unclosed: the rest is code
        {u"````\ncode\n```\nmore\n`````\nafter"_s,
         u"code\n```\nmore\nafter"_s,
         {u"mono"_s, u"mono"_s, u"mono"_s, u"system"_s}},
        {u"  ```\n   x\n  ```"_s, u" x"_s, {u"mono"_s}},  // two of the three spaces go
        {u"```\n```\nafter"_s, u"after"_s, {u"system"_s}},
        {u"a\n```sh\nls\n```"_s, u"a\nls"_s, {u"system"_s, u"mono"_s}},
    };
    for (const auto& c : cases) {
        const StyledText text = render(c.text);
        EXPECT_EQ(text.string(), c.string) << c.text.toStdString();
        EXPECT_EQ(lineFonts(text), c.fonts) << c.text.toStdString();
    }
}

// Four leading spaces or one tab make code at the start or after a blank line, and that prefix is
// dropped. Directly under a paragraph, or under a list item even past a blank line, the text keeps
// its font and its spaces. Empty lines after the code stay in the output one for one.
TEST(AssistMarkdown, indentedCodeNeedsABlankLineBeforeAndNoListItem) {
    const struct {
        QString text;
        QString string;
        QStringList fonts;
    } cases[] = {
        {u"para\n    code"_s, u"para\n    code"_s, {u"system"_s, u"system"_s}},
        {u"para\n\n    code\n\tmore"_s, u"para\n\ncode\nmore"_s, {u"system"_s, u"-"_s, u"mono"_s, u"mono"_s}},
        {u"- item\n\n    more"_s, u"• item\n\n    more"_s, {u"system"_s, u"-"_s, u"system"_s}},
        {u"    code\n\n\nafter"_s, u"code\n\n\nafter"_s, {u"mono"_s, u"-"_s, u"-"_s, u"system"_s}},
        {u"    code\n\n"_s, u"code\n\n"_s, {u"mono"_s, u"-"_s, u"-"_s}},
    };
    for (const auto& c : cases) {
        const StyledText text = render(c.text);
        EXPECT_EQ(text.string(), c.string) << c.text.toStdString();
        EXPECT_EQ(lineFonts(text), c.fonts) << c.text.toStdString();
    }
}

TEST(AssistMarkdown, codeLinesSpaceTheBlockButNotItsLines) {
    const StyledText text = render(u"```\none\ntwo\n\nthree\n```"_s);
    EXPECT_EQ(paragraphOfLine(text, 0).spacingBefore, 4);
    EXPECT_EQ(paragraphOfLine(text, 0).spacingAfter, 0);
    EXPECT_EQ(paragraphOfLine(text, 3).spacingAfter, 6);
    EXPECT_EQ(paragraphOfLine(text, 1).lineSpacing, 1);
    // In this string the first double newline is at 7, so position 8 is the newline that stands
    // for the empty line.
    EXPECT_EQ(text.styleAt(text.string().indexOf(u"\n\n") + 1).paragraph, std::nullopt);  // the empty line
}

TEST(AssistMarkdown, tablesAreTabbedRowsWithStopsAfterTheWidestCell) {
    const StyledText text = render(u"| a | b |\n|---|:--:|\n| 1 | 2 |\n| x | y | z |"_s);
    EXPECT_EQ(text.string(), u"a\tb\n1\t2\n| x | y | z |"_s);
    // Both cells of the first column are one unit at 13: ceil(6.5) + 18.
    const ParagraphStyle header = paragraphOfLine(text, 0);
    // 7 + 18 gives 25. Two columns need one stop, because the first starts at the margin; the stop
    // is left aligned although the source centres the second column.
    EXPECT_EQ(header.tabStops, (QList<TabStop>{{25, TextAlignment::left}}));
    EXPECT_EQ(header.spacingAfter, 4);
    EXPECT_EQ(paragraphOfLine(text, 1).spacingAfter, 0);
    EXPECT_EQ(fontOfLine(text, 0).weight, FontWeight::semibold);
    EXPECT_EQ(render(u"a | b\n--- | ---"_s).string(), u"a\tb"_s);
    EXPECT_EQ(render(u"a | b\nno pipe"_s).string(), u"a | b\nno pipe"_s);
}

TEST(AssistMarkdown, sectionTitlesQuotesAndListsAsWritten) {
    // These words alone on a line are a title without any hashes; with a colon after them, as in
    // the next check, they are not.
    EXPECT_EQ(test::dump(render(u"What happened"_s)),
              u"\"What happened\" system-13 semibold fg:accentText ¶{before=10 after=3}\n"_s);
    EXPECT_EQ(styleOfLine(render(u"What happened:"_s), 0).font->weight, FontWeight::regular);

    const StyledText quotes = render(u"> one\n>> two\n> > two"_s);
    EXPECT_EQ(quotes.string(), u"> one\n>> two\n> > two"_s);
    // Each level of quoting indents by 14. Both spellings of the second level, with and without a
    // space between the marks, come to 28.
    EXPECT_EQ(paragraphOfLine(quotes, 0).headIndent, 14);
    EXPECT_EQ(paragraphOfLine(quotes, 1).headIndent, 28);
    EXPECT_EQ(paragraphOfLine(quotes, 2).firstLineHeadIndent, 28);
    EXPECT_EQ(styleOfLine(quotes, 0).foreground, TextColor(TextColorRole::secondaryLabel));

    // "3) " is three units at 13: ceil(19.5).
    const StyledText ordered = render(u"3) third"_s);
    EXPECT_EQ(ordered.string(), u"3) third"_s);
    EXPECT_EQ(paragraphOfLine(ordered, 0).headIndent, 20);
    EXPECT_EQ(render(u"  - x"_s).string(), u"  • x"_s);
}

TEST(AssistMarkdown, headingsKeepCodeSpansAndLinks) {
    // The trailing hashes are dropped. The code span and the link have sizes of their own, 12 and
    // 13, rather than the heading's 14.5, yet share its paragraph spacing, since that belongs to
    // the line.
    EXPECT_EQ(test::dump(render(u"## Run `ls` on [docs](https://x.org) ##"_s)),
              u"\"Run \" system-14.5 semibold fg:accentText ¶{before=10 after=3}\n"
              u"\"ls\" mono-12 fg:label bg:quaternaryLabel@0.28 ¶{before=10 after=3}\n"
              u"\" on \" system-14.5 semibold fg:accentText ¶{before=10 after=3}\n"
              u"\"docs\" system-13 fg:link underline link:<https://x.org> ¶{before=10 after=3}\n"_s);
}

TEST(AssistMarkdown, aTooLongLineIsPlainBodyText) {
    const QString marks = u"**b** "_s;
    // The marks take 6 characters and the filler the rest, so the line is exactly at the limit and
    // is still parsed.
    const QString atLimit = marks + QString(AssistMarkdown::kLongTextLimit - marks.size(), u'x');
    const StyledText bold = render(atLimit);
    ASSERT_FALSE(bold.runs().empty());
    ASSERT_TRUE(bold.runs().front().style.font);
    EXPECT_EQ(bold.runs().front().style.font->weight, FontWeight::semibold);
    const QString over = atLimit + u"x"_s;
    EXPECT_EQ(render(over).runs().size(), 1u);
    const StyledText heading = render(u"# "_s + over);
    ASSERT_FALSE(heading.runs().empty());
    ASSERT_TRUE(heading.runs().front().style.font);
    // The hash in front is still honoured past the limit: the text takes the heading's size.
    EXPECT_EQ(heading.runs().front().style.font->size, 16);
}

}  // namespace
}  // namespace assist_markdown_test
}  // namespace quenmar
