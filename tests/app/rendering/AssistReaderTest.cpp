// The reader renderer: recognising lines, numbered citations and their Sources, the activity and the
// evidence. Whole answers are compared as goldens in RenderingGoldenTest.
#include "app/rendering/AssistReader.h"

#include <gtest/gtest.h>

#include "StyledTextDump.h"
#include "support/ui/FakeTextMeasurer.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

StyledText reader(const QString& text) {
    const test::FakeTextMeasurer measurer;
    return AssistReader::attributed(text, TextColor(TextColorRole::accentText), std::nullopt, measurer);
}

// The paragraphs of a rendering with the style of each one's first character.
QList<std::pair<QString, TextStyle>> paragraphs(const StyledText& text) {
    QList<std::pair<QString, TextStyle>> result;
    const QString string = text.string();
    qsizetype start = 0;
    for (const QString& line : string.split(QLatin1Char('\n'))) {
        // A text that ends in a newline has a last, empty paragraph that starts at the very end,
        // where there is no character to take a style from; it gets a default one. An empty line
        // further up takes the style of its own newline.
        result.append({line, start < text.length() ? text.styleAt(start) : TextStyle()});
        start += line.size() + 1;
    }
    return result;
}

TextStyle styleOf(const StyledText& text, const QString& part) {
    const qsizetype at = text.string().indexOf(part);
    EXPECT_GE(at, 0) << part.toStdString();
    // The first occurrence counts, so a part has to be chosen that does not turn up earlier. A
    // missing one records a failure and gives a default style, and the test goes on.
    return at < 0 ? TextStyle() : text.styleAt(at);
}

// The paragraph style and the font at `part`; a part without one ends the test instead of reading nothing.
ParagraphStyle paragraphOf(const StyledText& text, const QString& part) {
    return styleOf(text, part).paragraph.value();
}
StyledFont fontOf(const StyledText& text, const QString& part) {
    return styleOf(text, part).font.value();
}

TEST(AssistReader, structureEdges) {
    EXPECT_TRUE(reader(QString()).isEmpty());
    EXPECT_TRUE(reader(u"\n  \n\t\n"_s).isEmpty());
    EXPECT_EQ(reader(u"a\r\nb\rc"_s), reader(u"a\nb\nc"_s));

    // An unclosed fence takes every remaining line; a shorter closing fence is code, a longer one ends it.
    EXPECT_EQ(reader(u"````\nx\n```\ny"_s).string(), u"x\n```\ny"_s);
    EXPECT_EQ(reader(u"```\nx\n`````\ny"_s).string(), u"x\ny"_s);
    EXPECT_TRUE(paragraphOf(reader(u"```\nx\n`````\ny"_s), u"y"_s).box == nullptr);

    // Indented lines are code only after a blank line (or first), never right after a list item.
    EXPECT_TRUE(fontOf(reader(u"    code"_s), u"code"_s).isFixedPitch());
    EXPECT_FALSE(fontOf(reader(u"text\n    more"_s), u"more"_s).isFixedPitch());
    EXPECT_FALSE(fontOf(reader(u"- item\n    more"_s), u"more"_s).isFixedPitch());

    // Note lines are case-sensitive, region and list headings are not.
    EXPECT_NE(paragraphOf(reader(u"Not checked: x"_s), u"x"_s).box, nullptr);
    EXPECT_EQ(paragraphOf(reader(u"not checked: x"_s), u"x"_s).box, nullptr);
    // The heading opens a region, and the box is looked for on the line under it, since that is
    // what the region wraps.
    EXPECT_NE(paragraphOf(reader(u"## WHAT QUENMAR READ\nrows"_s), u"rows"_s).box, nullptr);
}

TEST(AssistReader, headingWords) {
    // Hashes, a pair of bold marks around the line and a final colon are stripped, along with
    // blanks next to them, as before the colon of "Title". Four stars hold nothing between the
    // marks, so they are kept rather than turned into an empty heading.
    for (const auto& [line, words] : QList<std::pair<QString, QString>>{
             {u"## **What was read:**"_s, u"What was read"_s},
             {u"What was read:"_s, u"What was read"_s},
             {u"**ab**"_s, u"ab"_s},
             {u"****"_s, u"****"_s},
             {u"#  Title :"_s, u"Title"_s},
         })
        EXPECT_EQ(AssistReader::headingWords(line), words) << line.toStdString();
}

TEST(AssistReader, citationsAreNumberedByAddressAndGatheredUnderSources) {
    // Four links go to two addresses, and the number follows the address, so the first three share
    // [1]. Its entry under Sources joins the different names with a semicolon and lists the
    // repeated "a: one" once.
    const StyledText text = reader(
        u"See [a: one](https://x.test/1), [b: two](https://x.test/1), [a: one](https://x.test/1) "
        "and [c: three](https://x.test/3)."_s);
    const QList<std::pair<QString, TextStyle>> all = paragraphs(text);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].first, u"See [1], [1], [1] and [2]."_s);
    EXPECT_EQ(all[1].first, u"Sources"_s);
    EXPECT_EQ(all[2].first, u"1.\ta: one; b: two"_s);
    EXPECT_EQ(all[3].first, u"2.\tc: three"_s);
    const TextStyle mark = styleOf(text, u"[1]"_s);
    EXPECT_EQ(mark.font, StyledFont::system(12, FontWeight::medium));
    EXPECT_EQ(mark.toolTip, u"a: one"_s);
    EXPECT_EQ(mark.link, QUrl(u"https://x.test/1"_s));
    EXPECT_EQ(mark.baselineOffset, 1);
    EXPECT_EQ(styleOf(text, u"b: two"_s).link, QUrl(u"https://x.test/1"_s));

    // Not citations: no colon, more than 80 before it, only blanks after it, an address that is no URL.
    for (const QString& answer :
         {u"[plain](https://x.test/p)"_s, u"["_s + QString(81, u'n') + u": d](https://x.test/p)"_s,
          u"[name:   ](https://x.test/p)"_s, u"[a: b](https://x test/p)"_s}) {
        // The 81 letters before the colon are one over the limit. A link refused here leaves
        // neither a mark nor a Sources heading.
        const StyledText rendered = reader(answer);
        EXPECT_FALSE(rendered.string().contains(u"Sources"_s)) << answer.toStdString();
        EXPECT_FALSE(rendered.string().contains(u"[1]"_s)) << answer.toStdString();
    }
}

TEST(AssistReader, citationSizes) {
    // Body 15: 12; a heading at 20 shows it at 70 percent; body 12 (the evidence): 10.
    EXPECT_EQ(fontOf(reader(u"x [a: b](https://x.test/)"_s), u"[1]"_s).size, 12);
    // The heading scales the mark, 0.7 * 20 being 14, while the plain link of the next check keeps
    // the heading's full 20.
    EXPECT_EQ(fontOf(reader(u"## T [a: b](https://x.test/)"_s), u"[1]"_s).size, 0.7 * 20);
    EXPECT_EQ(fontOf(reader(u"## T [plain](https://x.test/)"_s), u"plain"_s).size, 20);
    const test::FakeTextMeasurer measurer;
    EXPECT_EQ(fontOf(AssistReader::evidence(u"x [a: b](https://x.test/)"_s, measurer), u"[1]"_s).size, 10);
}

TEST(AssistReader, theSourcesComeBeforeTrailingCalloutsAndFirstWhenNothingElse) {
    const QList<std::pair<QString, TextStyle>> trailing =
        paragraphs(reader(u"Body [a: b](https://x.test/).\n_Written by Quenmar._"_s));
    // Body, heading, one source, then the callout, which is why the heading is read at 1 and the
    // callout at 3.
    ASSERT_EQ(trailing.size(), 4);
    EXPECT_EQ(trailing[1].first, u"Sources"_s);
    ASSERT_TRUE(trailing[1].second.paragraph);
    EXPECT_EQ(trailing[1].second.paragraph->spacingBefore, 22);
    EXPECT_EQ(trailing[3].first, u"_Written by Quenmar._"_s);

    const QList<std::pair<QString, TextStyle>> only =
        paragraphs(reader(u"Not checked: [a: b](https://x.test/)."_s));
    ASSERT_EQ(only.size(), 3);
    EXPECT_EQ(only[0].first, u"Sources"_s);
    ASSERT_TRUE(only[0].second.paragraph);
    // The 22 above the heading separates it from what goes before; as the first paragraph it has
    // nothing to be separated from, so it gets 0.
    EXPECT_EQ(only[0].second.paragraph->spacingBefore, 0);
}

TEST(AssistReader, theActivityShowsStepsStatementsAndThinking) {
    const test::FakeTextMeasurer measurer;
    EXPECT_TRUE(AssistReader::activity(AssistActivity{}, false, measurer).isEmpty());

    AssistActivity thinking;
    thinking.reasoning = u"First.\r\n\r\nSecond."_s;
    const QList<std::pair<QString, TextStyle>> reasoning =
        paragraphs(AssistReader::activity(thinking, false, measurer));
    // The title and two paragraphs: the blank line between them, written with CR LF, yields
    // spacing of 10 and no paragraph of its own.
    ASSERT_EQ(reasoning.size(), 3);
    EXPECT_EQ(reasoning[0].first, u"Thinking:"_s);
    ASSERT_TRUE(reasoning[0].second.paragraph);
    EXPECT_EQ(reasoning[0].second.paragraph->spacingBefore, 0);
    ASSERT_TRUE(reasoning[2].second.paragraph);
    EXPECT_EQ(reasoning[2].second.paragraph->spacingBefore, 10);

    AssistActivity steps;
    // The fields used here are the state, the statement and a detail. The state picks the marker
    // and the suffix: running gives an ellipsis and "(running)", incomplete a question mark and
    // "(completion not recorded)".
    steps.queries = {
        {u"running"_s, u"select 1"_s, {}, {}, {}, {}},
        {u"incomplete"_s, u"select a,\n  b\nfrom t"_s, {}, {}, {}, {}},
        {u"refused"_s, u"drop table t"_s, u"not allowed"_s, {}, {}, {}},
    };
    const StyledText text = AssistReader::activity(steps, false, measurer);
    const QList<std::pair<QString, TextStyle>> lines = paragraphs(text);
    // One line ahead of the steps, one for the running statement, three for the one with line
    // breaks, one for the refused statement and one for its reason. The indexes below rely on
    // this.
    ASSERT_EQ(lines.size(), 7) << test::dump(text).toStdString();
    EXPECT_EQ(lines[1].first, u"…\tselect 1 (running)"_s);
    EXPECT_TRUE(fontOf(text, u"select 1"_s).isFixedPitch());
    EXPECT_TRUE(styleOf(text, u"select 1"_s).flags & RunFlag::readerInlineCode);
    EXPECT_EQ(styleOf(text, u"(running)"_s).foreground, TextColor(TextColorRole::secondaryLabel));
    // A statement of three lines: one box, the marker before the first, the suffix after the last.
    EXPECT_EQ(lines[2].first, u"?\tselect a,"_s);
    EXPECT_EQ(lines[3].first, u"  b"_s);
    EXPECT_EQ(lines[4].first, u"from t (completion not recorded)"_s);
    ASSERT_TRUE(lines[3].second.paragraph);
    // The marker and its tab stand before the first line alone, so the following ones need an
    // indent of 18 to stay in line with the statement.
    EXPECT_EQ(lines[3].second.paragraph->firstLineHeadIndent, 18);
    ASSERT_TRUE(lines[2].second.paragraph && lines[4].second.paragraph);
    EXPECT_NE(lines[2].second.paragraph->box, nullptr);
    // Pointers are compared: the lines must share one box object, since equal but separate ones
    // would be several boxes.
    EXPECT_EQ(lines[2].second.paragraph->box, lines[4].second.paragraph->box);
    EXPECT_EQ(styleOf(text, u"?"_s).foreground, TextColor(TextColorRole::orange));
    // The refusal's reason is a detail, indented 18.
    EXPECT_EQ(lines[6].first, u"refused — not allowed"_s);
    ASSERT_TRUE(lines[6].second.paragraph);
    EXPECT_EQ(lines[6].second.paragraph->headIndent, 18);
    EXPECT_EQ(lines[6].second.foreground, TextColor(TextColorRole::red));
}

TEST(AssistReader, accentedActivityLinesTakeTheAccentAndAHeaderIsSemibold) {
    const test::FakeTextMeasurer measurer;
    AssistActivity activity;
    activity.queries = {
        {u"ran"_s, u"select 1"_s, {}, {}, {}, AssistSource{u"pg"_s, u"orders"_s}},
        {u"context"_s, {}, u"From Monday"_s, {}, {}, AssistSource{u"es"_s, u"logs"_s}},
    };
    const StyledText text = AssistReader::activity(activity, false, measurer);
    // The header is the source's second field and a colon. The accent reaches it and the detail of
    // a context step, but not the statement, which keeps the label colour.
    EXPECT_EQ(styleOf(text, u"orders:"_s).foreground, TextColor(TextColorRole::accentText));
    EXPECT_EQ(fontOf(text, u"orders:"_s).weight, FontWeight::semibold);
    EXPECT_EQ(styleOf(text, u"From Monday"_s).foreground, TextColor(TextColorRole::accentText));
    EXPECT_EQ(styleOf(text, u"select 1"_s).foreground, TextColor(TextColorRole::label));
}

TEST(AssistReader, evidenceStressesFindingNumbersThatStartALine) {
    const test::FakeTextMeasurer measurer;
    // F1 and F12 start their lines and are stressed, with or without a colon and with one digit or
    // two; F3 stands inside its line and keeps the regular weight and the secondary colour.
    const StyledText text = AssistReader::evidence(u"F1 first finding\nsee F3 here\nF12: last"_s, measurer);
    const TextStyle stressed = StyledText(text).styleAt(0);
    EXPECT_EQ(stressed.font, StyledFont::system(12, FontWeight::semibold));
    EXPECT_EQ(stressed.foreground, TextColor(TextColorRole::label));
    EXPECT_EQ(styleOf(text, u"F12"_s).font, StyledFont::system(12, FontWeight::semibold));
    EXPECT_EQ(styleOf(text, u"F3"_s).font, StyledFont::system(12));
    EXPECT_EQ(styleOf(text, u"F3"_s).foreground, TextColor(TextColorRole::secondaryLabel));
    EXPECT_EQ(paragraphOf(text, u"see"_s).headIndent, 16);
}

}  // namespace
}  // namespace quenmar
