// What a bubble shows: the renderer an answer takes, its transcript text, the role styles and the
// bubble's span.
#include "app/rendering/MessageContent.h"

#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistTextFormatter.h"

#include <gtest/gtest.h>

#include "StyledTextDump.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeTextMeasurer.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;

// Checks the path from an answer to its bubble: two flags choose a renderer, the renderer and role
// decide the label and transcript text, and limits cut what is shown. Copied text takes neither a
// renderer nor limits, so it is expected to be whole in every case. The last test covers the
// geometry, where a bubble's span follows from its role, the available width and the content
// width. This sample has a heading, a fence, a bullet and a table, so the renderers give visibly
// different results.
const QString kAnswer = u"## Steps\n```\nrun it\n```\n- first\n\n| a | b |\n|---|---|\n| 1 | 2 |"_s;

TEST(MessageContent, rendererMatrixAndTranscriptText) {
    const test::FakeTextMeasurer measurer;
    const TextColor tint(TextColorRole::accentText);
    // The heading mark, both fence lines and the table's separator row vanish, the bullet is
    // replaced and cells are joined by tabs.
    const QString plainString = u"Steps\nrun it\n• first\n\na\tb\n1\t2"_s;
    // With rich off, the reader flag has no effect. The reader leaves the label empty, and the two
    // rich renderers supply a separate transcript text; the plain one returns none, its label
    // already being plain.
    const struct {
        bool reader;
        bool rich;
        AnswerRenderer renderer;
        StyledText label;
        std::optional<QString> transcriptText;
    } cases[] = {
        {true, true, AnswerRenderer::reader, StyledText(), plainString},
        {false, true, AnswerRenderer::markdown, AssistMarkdown::attributed(kAnswer, tint, measurer),
         plainString},
        {true, false, AnswerRenderer::plain, AssistTextFormatter::legacyAttributed(kAnswer, tint, measurer),
         std::nullopt},
        {false, false, AnswerRenderer::plain, AssistTextFormatter::legacyAttributed(kAnswer, tint, measurer),
         std::nullopt},
    };
    for (const auto& c : cases) {
        const AnswerRenderer renderer = answerRenderer(c.reader, c.rich);
        EXPECT_EQ(renderer, c.renderer) << c.reader << c.rich;
        const MessageContent content = messageContent(MessageRole::quenmar, kAnswer, renderer, measurer);
        EXPECT_EQ(content.label, c.label) << c.reader << c.rich;
        // The sample is far below the default limits, so nothing is cut and no note appears.
        EXPECT_EQ(content.shown, kAnswer);
        EXPECT_EQ(content.continuation, std::nullopt);
        EXPECT_EQ(transcriptText(MessageRole::quenmar, kAnswer, renderer, measurer), c.transcriptText)
            << c.reader << c.rich;
        EXPECT_EQ(copiedText(MessageRole::quenmar, kAnswer, measurer), plainString);
    }
}

// The Markdown renderer is passed on purpose: the marks must survive as typed, and the dump's
// single quoted run shows that nothing was split or styled.
TEST(MessageContent, otherRolesAreOneRunInTheirStyleWhateverTheRenderer) {
    const test::FakeTextMeasurer measurer;
    const struct {
        MessageRole role;
        QString style;
    } cases[] = {
        {MessageRole::you, u"system-13 fg:label"_s},
        {MessageRole::note, u"system-11 fg:secondaryLabel"_s},
        {MessageRole::output, u"mono-11 fg:label"_s},
    };
    for (const auto& c : cases) {
        const MessageContent content =
            messageContent(c.role, u"**not** `marked`"_s, AnswerRenderer::markdown, measurer);
        EXPECT_EQ(test::dump(content.label), u"\"**not** `marked`\" "_s + c.style + u"\n"_s);
        EXPECT_EQ(transcriptText(c.role, u"**not**"_s, AnswerRenderer::markdown, measurer), std::nullopt);
        EXPECT_EQ(copiedText(c.role, u"**not** `marked`"_s, measurer), u"**not** `marked`"_s);
    }
}

// A bubble renders a bounded first part, cut at a line end where there is one, and says how much is left;
// copies keep everything.
TEST(MessageContent, longTextsShowTheirFirstPartAndANote) {
    const test::FakeTextMeasurer measurer;
    // In order: 100 characters, 5 lines and 3 table rows, small enough for short samples to reach
    // each limit.
    const BubbleLimits limits{100, 5, 3};
    const QString lines =
        u"First **line** of the answer.\nSecond line of the answer.\n"
        u"Third line, which the cut leaves out: the limit falls inside it.\nFourth.\n"_s;
    const QString manyLines = u"a\nb\nc\nd\ne\nf"_s;
    // One line past the limit, a surrogate pair across the cut: the pair stays whole and counts once.
    const QString unbroken = QString(99, u'a') + u"😀b"_s;
    // Counts in these cases stay below a thousand, so a plain number equals the grouped form that
    // the real note uses.
    const auto note = [](const char* what, int count) {
        return u"The %1 continues: %2 more characters. Copy or save the transcript to read all of it."_s.arg(
            QLatin1String(what), QString::number(count));
    };

    const QString pipes = u"a | b\nc | d\n\ne | f\ng | h"_s;
    // The hidden count includes the line end at the cut. The sample has 130 characters and the
    // limit of 100 falls in its third line, so the cut goes back to 56 and leaves 74. In the
    // unbroken text the limit would split the pair, so 99 are shown and the pair and "b" count as
    // 2. The table's separator counts as a row, so "| 2 |" is already the fourth. In the pipes
    // sample the blank line starts the row count again, giving two and two.
    const struct {
        MessageRole role;
        AnswerRenderer renderer;
        QString text;
        QString shown;
        QString label;  // none for the reader, which its own view renders
        std::optional<QString> note;
        QString copied;
    } cases[] = {
        {MessageRole::quenmar, AnswerRenderer::reader, lines, lines.left(56), QString(), note("answer", 74),
         QString(lines).remove(u"**"_s)},
        {MessageRole::quenmar, AnswerRenderer::markdown, lines, lines.left(56),
         u"First line of the answer.\nSecond line of the answer."_s, note("answer", 74),
         QString(lines).remove(u"**"_s)},
        {MessageRole::quenmar, AnswerRenderer::markdown, manyLines, u"a\nb\nc\nd\ne"_s, u"a\nb\nc\nd\ne"_s,
         note("answer", 2), manyLines},
        {MessageRole::quenmar, AnswerRenderer::plain, unbroken, QString(99, u'a'), QString(99, u'a'),
         note("answer", 2), unbroken},
        {MessageRole::output, AnswerRenderer::markdown, manyLines, u"a\nb\nc\nd\ne"_s, u"a\nb\nc\nd\ne"_s,
         note("message", 2), manyLines},
        {MessageRole::note, AnswerRenderer::markdown, u"a\nb\nc\nd"_s, u"a\nb\nc\nd"_s, u"a\nb\nc\nd"_s,
         std::nullopt, u"a\nb\nc\nd"_s},
        // A table is cut after its third row; rows apart from each other do not add up.
        {MessageRole::quenmar, AnswerRenderer::plain, u"| a |\n|---|\n| 1 |\n| 2 |\nafter"_s,
         u"| a |\n|---|\n| 1 |"_s, u"a\n1"_s, note("answer", 12), u"a\n1\n2\nafter"_s},
        {MessageRole::quenmar, AnswerRenderer::plain, pipes, pipes, pipes, std::nullopt, pipes},
    };
    for (const auto& c : cases) {
        const MessageContent content = messageContent(c.role, c.text, c.renderer, measurer, limits);
        EXPECT_EQ(content.shown, c.shown) << c.text.toStdString();
        EXPECT_EQ(content.label.string(), c.label) << c.text.toStdString();
        EXPECT_EQ(content.continuation, c.note) << c.text.toStdString();
        // No limits are passed here: the copy has the whole text, with an answer's marks removed
        // and other roles' text untouched.
        EXPECT_EQ(copiedText(c.role, c.text, measurer), c.copied) << c.text.toStdString();
    }
    // The application's limits, and numbers as a person reads them.
    const QString limit = QString(256 * 1024, u'a');
    // A text of exactly the limit passes uncut; one character more hides one.
    EXPECT_EQ(shownText(limit), (ShownText{limit, 0}));
    EXPECT_EQ(shownText(limit + u'b').hiddenCharacters, 1);
    // 8000 lines are kept, and the line end after the last of them is dropped, which leaves 7999
    // line ends.
    EXPECT_EQ(shownText(QString(8001, u'\n')).text, QString(7999, u'\n'));
    // 501 rows are far fewer than 8000 lines, so it is the row limit of 500 that cuts here.
    EXPECT_EQ(shownText(QStringList(501, u"|x|"_s).join(u'\n')).text, QStringList(500, u"|x|"_s).join(u'\n'));
    EXPECT_EQ(
        continuationNote(MessageRole::quenmar, 1234567),
        u"The answer continues: 1,234,567 more characters. Copy or save the transcript to read all of it."_s);
}

// A span is a left edge and a width. A question 40 wide takes 64 with its insets and starts at 500
// - 64 = 436. One too wide stops at 72 from the left, leaving 428. At a width of 50 that gap no
// longer fits, so the edge is held at 50 and the width at 0 instead of going negative.
TEST(MessageContent, questionsHugTheRightEdgeAndOthersTakeTheWidth) {
    const BubbleInsets label = bubbleInsets(MessageRole::you, false);
    EXPECT_EQ(bubbleSpan(MessageRole::you, 500, 40, label), (BubbleSpan{436, 64}));
    EXPECT_EQ(bubbleSpan(MessageRole::you, 500, 900, label), (BubbleSpan{72, 428}));
    EXPECT_EQ(bubbleSpan(MessageRole::you, 50, 10, label), (BubbleSpan{50, 0}));
    EXPECT_EQ(bubbleSpan(MessageRole::quenmar, 500, 40, label), (BubbleSpan{0, 500}));
    EXPECT_EQ(bubbleInsets(MessageRole::note, false), (BubbleInsets{12, 1.5, 2, 1.5}));
    EXPECT_EQ(bubbleInsets(MessageRole::quenmar, true), (BubbleInsets{20, 16, 20, 16}));
}

}  // namespace
}  // namespace quenmar
