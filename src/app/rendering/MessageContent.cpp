#include "app/rendering/MessageContent.h"

#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistTextFormatter.h"

#include <algorithm>

namespace quenmar {

AnswerRenderer answerRenderer(bool reader, bool rich) {
    if (!rich) return AnswerRenderer::plain;
    return reader ? AnswerRenderer::reader : AnswerRenderer::markdown;
}

TextStyle roleStyle(MessageRole role) {
    switch (role) {
        case MessageRole::note:
            return TextStyle::plain(StyledFont::system(11), TextColor(TextColorRole::secondaryLabel));
        case MessageRole::output:
            return TextStyle::plain(StyledFont::monospaced(11), TextColor(TextColorRole::label));
        case MessageRole::you:
        case MessageRole::quenmar:
            break;
    }
    return TextStyle::plain(StyledFont::system(13), TextColor(TextColorRole::label));
}

MessageContent messageContent(MessageRole role, const QString& text, AnswerRenderer renderer,
                              const ui::TextMeasurer& measurer) {
    MessageContent content;
    content.renderer = renderer;
    if (role != MessageRole::quenmar) {
        content.label = StyledText(text, roleStyle(role));
        return content;
    }
    const TextColor tint(TextColorRole::accentText);
    switch (renderer) {
        case AnswerRenderer::reader:
            break;
        case AnswerRenderer::markdown:
            content.label = AssistMarkdown::attributed(text, tint, measurer);
            break;
        case AnswerRenderer::plain:
            content.label = AssistTextFormatter::legacyAttributed(text, tint, measurer);
            return content;
    }
    content.transcriptText = AssistTextFormatter::legacyAttributed(text, tint, measurer).string();
    return content;
}

BubbleInsets bubbleInsets(MessageRole role, bool readerContent) {
    if (role == MessageRole::note || role == MessageRole::output) return {12, 1.5, 2, 1.5};
    if (readerContent) return {20, 16, 20, 16};
    return {12, 9, 12, 9};
}

BubbleSpan bubbleSpan(MessageRole role, double width, double natural, const BubbleInsets& insets) {
    if (role != MessageRole::you) return {0, width};
    const double room = std::max(width - kQuestionLeftRoom, 0.0);
    const double bubble = std::min(room, natural + insets.left + insets.right);
    return {width - bubble, bubble};
}

}  // namespace quenmar
