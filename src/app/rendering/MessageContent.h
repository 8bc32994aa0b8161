#pragma once

// What a transcript bubble shows, decided without widgets: which renderer an answer takes, the styled
// text of its label, and the plain text the transcript keeps of a richly rendered answer.

#include "app/rendering/StyledText.h"
#include "common/RawValues.h"

#include <QString>

#include <optional>

namespace quenmar {

namespace ui {
class TextMeasurer;
}

// The kinds of message; saved transcripts name them "you", "quenmar", "note" and "output".
enum class MessageRole { you, quenmar, note, output };

constexpr RawValueTable<MessageRole, 4> rawValueTable(MessageRole) {
    return {{{MessageRole::you, "you"},
             {MessageRole::quenmar, "quenmar"},
             {MessageRole::note, "note"},
             {MessageRole::output, "output"}}};
}

enum class AnswerRenderer { reader, markdown, plain };

// The reader when it is allowed and rich answers are on; Markdown when only rich answers are on.
AnswerRenderer answerRenderer(bool reader, bool rich);

struct MessageContent {
    AnswerRenderer renderer = AnswerRenderer::plain;  // read for answers only
    StyledText label;                                 // empty for a reader answer: its own view renders it
    std::optional<QString> transcriptText;            // a rich answer's plain rendering, as a string

    bool operator==(const MessageContent&) const = default;
};

// The content of a bubble. Answers are tinted with the accent's text colour; other roles are one run
// in the role's style.
MessageContent messageContent(MessageRole role, const QString& text, AnswerRenderer renderer,
                              const ui::TextMeasurer& measurer);

// The style of the label of a question, note or output.
TextStyle roleStyle(MessageRole role);

// Where a bubble and its content stand in a message view of a given width.
struct BubbleInsets {
    double left = 12;
    double top = 9;
    double right = 12;
    double bottom = 9;

    bool operator==(const BubbleInsets&) const = default;
};

// Notes and output sit right of their bar; a reader answer has wider margins than a label.
BubbleInsets bubbleInsets(MessageRole role, bool readerContent);

struct BubbleSpan {
    double x = 0;
    double width = 0;

    bool operator==(const BubbleSpan&) const = default;
};

// Questions hug the right edge, as wide as their unwrapped text (`natural`) and never closer than 72
// to the left edge, wrapping within what is left; every other bubble takes the whole width.
BubbleSpan bubbleSpan(MessageRole role, double width, double natural, const BubbleInsets& insets);
inline constexpr double kQuestionLeftRoom = 72;

}  // namespace quenmar
