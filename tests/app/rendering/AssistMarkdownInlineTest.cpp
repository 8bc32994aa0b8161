// Inline styling: which marks are found, how they nest, and what the reader context changes.
#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistTextFormatter.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "StyledTextDump.h"
#include "support/GTestQtPrinters.h"

namespace quenmar {
namespace assist_markdown_inline_test {
namespace {

using namespace AssistMarkdown;
using namespace Qt::StringLiterals;

const QString kBody = u"system-13 fg:label ¶{ls=2.5}"_s;
const QString kCode = u"mono-12 fg:label bg:quaternaryLabel@0.28"_s;
const QString kBold = u"system-13 semibold fg:label"_s;

QString run(const QString& text, const QString& attributes) {
    return u"\""_s + text + u"\" "_s + attributes + u"\n"_s;
}

TEST(AssistMarkdownInline, marksAsTheirPatternsSettle) {
    const struct {
        QString text;
        QString dump;
    } cases[] = {
        {u"plain words"_s, run(u"plain words"_s, kBody)},
        {u"`a*b*`"_s, run(u"a*b*"_s, kCode)},
        {u"``a`b`` c"_s, run(u"a`b"_s, kCode) + run(u" c"_s, kBody)},
        {u"**bold**."_s, run(u"bold"_s, kBold) + run(u"."_s, kBody)},
        {u"**bold**x"_s, run(u"**bold**x"_s, kBody)},
        {u"a*b*c"_s, run(u"a*b*c"_s, kBody)},
        {u"(*it*)"_s,
         run(u"("_s, kBody) + run(u"it"_s, u"system-13 italic fg:label ¶{ls=2.5}"_s) + run(u")"_s, kBody)},
        {u"***both***"_s, run(u"both"_s, u"system-13 semibold italic fg:label ¶{ls=2.5}"_s)},
        {u"**a *b* c**"_s, run(u"**a "_s, kBody) + run(u"b"_s, u"system-13 italic fg:label ¶{ls=2.5}"_s) +
                               run(u" c**"_s, kBody)},
        {u"~~**bold**~~"_s, run(u"bold"_s, u"system-13 semibold fg:label strike ¶{ls=2.5}"_s)},
        {u"~~gone~~"_s, run(u"gone"_s, u"system-13 fg:label strike ¶{ls=2.5}"_s)},
        {u"~~"_s, run(u"~~"_s, kBody)},
        {u"![chart](https://x.org/c.png)"_s, run(u"chart (https://x.org/c.png)"_s, kBody)},
        {u"![](https://x.org/c.png)"_s, run(u" (https://x.org/c.png)"_s, kBody)},
        {u"[a](ftp://x.org/f)"_s, run(u"[a](ftp://x.org/f)"_s, kBody)},
        {u"[site](https://x.org/a)"_s,
         run(u"site"_s, u"system-13 fg:link underline link:<https://x.org/a> ¶{ls=2.5}"_s)},
        {u"**see [site](https://x.org/a)**"_s,
         run(u"see "_s, kBold) +
             run(u"site"_s, u"system-13 semibold fg:link underline link:<https://x.org/a> ¶{ls=2.5}"_s)},
        {u"**`code` here**"_s, run(u"code"_s, kCode) + run(u" here"_s, kBold)},
        {u"😀 **b** é"_s, run(u"😀 "_s, kBody) + run(u"b"_s, kBold) + run(u" é"_s, kBody)},
    };
    for (const auto& c : cases) EXPECT_EQ(test::dump(inlineText(c.text)), c.dump) << c.text.toStdString();
}

// Code spans: a span opens at a backtick run (or later in it, with the rest of the run) and closes at the
// next run of exactly its length on its line; unclosed runs are text.
TEST(AssistMarkdownInline, codeSpansCloseAtTheNextRunOfTheirLength) {
    const struct {
        QString text;
        QString dump;
    } cases[] = {
        {u"`foo`"_s, run(u"foo"_s, kCode)},
        {u"`` foo ` bar ``"_s, run(u" foo ` bar "_s, kCode)},
        {u"` `"_s, run(u" "_s, kCode)},
        {u"`foo``bar``"_s, run(u"`foo"_s, kBody) + run(u"bar"_s, kCode)},
        {u"`foo\\`bar`"_s, run(u"foo\\\\"_s, kCode) + run(u"bar`"_s, kBody)},  // dumps double a backslash
        {u"`a` and `b`"_s, run(u"a"_s, kCode) + run(u" and "_s, kBody) + run(u"b"_s, kCode)},
        {u"``a``b``"_s, run(u"a"_s, kCode) + run(u"b``"_s, kBody)},
        {u"`😀`"_s, run(u"😀"_s, kCode)},
        // Unclosed runs stay text; a shorter tail of a run may still open.
        {u"`abc"_s, run(u"`abc"_s, kBody)},
        {u"`a``"_s, run(u"`a``"_s, kBody)},
        {u"```"_s, run(u"```"_s, kBody)},
        {u"``foo`"_s, run(u"`"_s, kBody) + run(u"foo"_s, kCode)},
        {u"a``a```a````a"_s, run(u"a``a```a````a"_s, kBody)},
        // A span does not cross a line feed.
        {u"`a\nb`"_s, run(u"`a\\nb`"_s, kBody)},
        // The earliest mark wins: bold that starts first keeps its backtick.
        {u"**`a** b`"_s, run(u"`a"_s, kBold) + run(u" b`"_s, kBody)},
        {u"`**a**` **b**"_s, run(u"**a**"_s, kCode) + run(u" "_s, kBody) + run(u"b"_s, kBold)},
    };
    for (const auto& c : cases) EXPECT_EQ(test::dump(inlineText(c.text)), c.dump) << c.text.toStdString();
}

// The scan finds what "(`+)(?!`)(.+?)(?<!`)\1(?!`)" finds, on lines of backticks, letters, spaces and line
// feeds.
TEST(AssistMarkdownInline, codeSpanScanAgreesWithTheBacktrackingExpression) {
    const QRegularExpression expression(uR"((`+)(?!`)(.+?)(?<!`)\1(?!`))"_s);
    std::mt19937 random(44);
    const QString alphabet = u"```a \n"_s;
    std::uniform_int_distribution<qsizetype> length(0, 24);
    std::uniform_int_distribution<qsizetype> letter(0, alphabet.size() - 1);
    for (int n = 0; n < 3000; ++n) {
        QString text;
        for (qsizetype k = length(random); k > 0; --k) text += alphabet.at(letter(random));
        QList<CodeSpan> expected;
        for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            expected.append(
                {match.capturedStart(), match.capturedEnd(), match.capturedStart(2), match.capturedEnd(2)});
        }
        QList<CodeSpan> found;
        CodeSpanScan scan(text);
        for (std::optional<CodeSpan> span = scan.next(0); span; span = scan.next(span->end))
            found.append(*span);
        EXPECT_EQ(found, expected) << text.toStdString();
    }
}

// Lines that made the expression backtrack for seconds: a staircase of ever longer backtick runs and long
// unclosed runs. A line four times as long takes less than ten times as long (linear time is four times,
// quadratic sixteen, and the backtracking grew faster still), so the machine's speed divides out: processor
// time, the least of a few runs.
TEST(AssistMarkdownInline, pathologicalBacktickLinesTakeLinearTime) {
    const struct {
        const char* shape;
        std::function<QString(qsizetype)> line;
    } cases[] = {
        {"staircase",
         [](qsizetype size) {
             QString line;
             for (int k = 1; line.size() < size; ++k) line += u'a' + QString(k, u'`');
             return line;
         }},
        {"unclosed", [](qsizetype size) { return QString(size, u'`') + u'a'; }},
    };
    for (const auto& c : cases) {
        const QString shorter = c.line(10 * 1024);
        const QString longer = c.line(40 * 1024);
        EXPECT_EQ(inlineText(longer).string(), longer) << c.shape;
        const double shortTime = test::leastProcessorMilliseconds([&] { inlineText(shorter); });
        const double longTime = test::leastProcessorMilliseconds([&] { inlineText(longer); });
        EXPECT_LT(longTime, 10 * shortTime)
            << c.shape << ": " << shortTime << " ms, four times as long " << longTime << " ms";
    }
}

TEST(AssistMarkdownInline, aTextWithoutMarksIsExactlyBodyText) {
    EXPECT_EQ(inlineText(u"nothing to see"_s), AssistTextFormatter::body(u"nothing to see"_s));
    EXPECT_EQ(inlineText(u""_s), StyledText());
}

// A reader look of its own: plain runs at the context's size, code flagged, links with a colon cited.
class FakeReader final : public ReaderContext {
public:
    StyledText body(const QString& text, const Traits& traits) override {
        StyledText styled(text, TextStyle::plain(StyledFont::system(15), TextColor(TextColorRole::label)));
        apply(traits, styled, 15);
        return styled;
    }
    StyledText code(const QString& text) override {
        TextStyle style = TextStyle::plain(StyledFont::monospaced(14), TextColor(TextColorRole::label));
        style.flags = 1;
        return StyledText(text, style);
    }
    std::optional<StyledText> citation(const QString& label, const QString& address) override {
        if (!label.contains(u':')) return std::nullopt;
        cited.append(address);
        return StyledText(u"[1]"_s, TextStyle::plain(StyledFont::system(12), TextColor(TextColorRole::link)));
    }
    double bodySize() const override { return 15; }

    QStringList cited;
};

TEST(AssistMarkdownInline, readerContextStylesRunsAndCitesLinks) {
    FakeReader reader;
    EXPECT_EQ(test::dump(inlineText(u"see ([Doc: setup](https://x.org/a)) and `c`"_s, {}, &reader)),
              run(u"see "_s, u"system-15 fg:label"_s) + run(u"[1]"_s, u"system-12 fg:link"_s) +
                  run(u" and "_s, u"system-15 fg:label"_s) + run(u"c"_s, u"mono-14 fg:label flags:1"_s));
    EXPECT_EQ(reader.cited, QStringList{u"https://x.org/a"_s});

    // Not cited: an ordinary link, at the reader's size inside bold.
    EXPECT_EQ(test::dump(inlineText(u"**[plain](https://x.org/b)**"_s, {}, &reader)),
              run(u"plain"_s, u"system-15 semibold fg:link underline link:<https://x.org/b> ¶{ls=2.5}"_s));
}

TEST(AssistMarkdownInline, boldAloneHasNoParagraphStyleButOtherTraitsKeepTheBodys) {
    EXPECT_FALSE(inlineText(u"**b**"_s).runs().front().style.paragraph);
    EXPECT_TRUE(inlineText(u"*i*"_s).runs().front().style.paragraph);
    EXPECT_TRUE(inlineText(u"~~s~~"_s).runs().front().style.paragraph);
}

}  // namespace
}  // namespace assist_markdown_inline_test
}  // namespace quenmar
