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

const QString kAnswer = u"## Steps\n```\nrun it\n```\n- first\n\n| a | b |\n|---|---|\n| 1 | 2 |"_s;

TEST(MessageContent, rendererMatrixAndTranscriptText) {
    const test::FakeTextMeasurer measurer;
    const TextColor tint(TextColorRole::accentText);
    const QString plainString = u"Steps\nrun it\n• first\n\na\tb\n1\t2"_s;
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
        EXPECT_EQ(content.transcriptText, c.transcriptText) << c.reader << c.rich;
    }
}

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
        EXPECT_EQ(content.transcriptText, std::nullopt);
    }
}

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
