#pragma once

// What a transcript bubble shows, decided without widgets: which renderer an answer takes, how much of the
// text it renders, the styled text of its label, and the plain text the transcript keeps of it.
//
// A bubble renders at most a limit of characters, of lines and of table rows of its text (`BubbleLimits`),
// cut at a line end where it can be: the engine may print megabytes, and laying out such an answer would hold
// the window for minutes. Below the part shown, a note says how much more there is; copies and saved
// transcripts always keep the whole text.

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

// How much of its text a bubble renders. Within the defaults every shape of text renders and lays out in
// well under a second (see answer_render_bench): the reader's tables cost the most, and one of thousands of
// rows would take seconds on its own.
struct BubbleLimits {
    qsizetype characters = 256 * 1024;  // UTF-16 units
    qsizetype lines = 8000;
    qsizetype tableRows = 500;  // consecutive lines with a "|"

    bool operator==(const BubbleLimits&) const = default;
};

// The part of a text that a bubble renders.
struct ShownText {
    QString text;
    qsizetype hiddenCharacters = 0;  // code points left out

    bool operator==(const ShownText&) const = default;
};

ShownText shownText(const QString& text, const BubbleLimits& limits = {});

// The line under a cut bubble: "The answer continues: 1,234 more characters. Copy or save the transcript
// to read all of it." (a question, note or output "continues" as "The message").
QString continuationNote(MessageRole role, qsizetype hiddenCharacters);

struct MessageContent {
    AnswerRenderer renderer = AnswerRenderer::plain;  // read for answers only
    QString shown;                                    // what is rendered of the text
    StyledText label;                                 // empty for a reader answer: its own view renders it
    std::optional<QString> continuation;              // the note under a cut text

    bool operator==(const MessageContent&) const = default;
};

// The content of a bubble. Answers are tinted with the accent's text colour; other roles are one run
// in the role's style.
MessageContent messageContent(MessageRole role, const QString& text, AnswerRenderer renderer,
                              const ui::TextMeasurer& measurer, const BubbleLimits& limits = {});
// The styled text of a bubble's label for the part of its text shown (MessageContent::label).
StyledText labelText(MessageRole role, const QString& shown, AnswerRenderer renderer,
                     const ui::TextMeasurer& measurer);

// The plain rendering of a richly rendered answer, as a string; none for any other bubble. Made when asked
// for (copying, saving), not with every bubble.
std::optional<QString> transcriptText(MessageRole role, const QString& text, AnswerRenderer renderer,
                                      const ui::TextMeasurer& measurer);
// What the transcript keeps of a bubble, whole: an answer's plain rendering, any other text as it is.
QString copiedText(MessageRole role, const QString& text, const ui::TextMeasurer& measurer);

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
