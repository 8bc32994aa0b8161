/*
 * Works out the content and the place of a transcript bubble from its role, text and renderer.
 * messageContent runs the steps in order: shownText cuts the text to the limits, continuationNote
 * reports what was left out, and labelText styles only the part kept. Copies take another path,
 * through copiedText, which renders the full text without limits. The geometry functions at the
 * end depend on numbers alone, with no widget involved.
 */
#include "app/rendering/MessageContent.h"

#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistTextFormatter.h"

#include <QLocale>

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

// Scans once, and the first limit reached pulls end back, which also stops the loop. A text within
// all limits comes back whole with nothing hidden.
ShownText shownText(const QString& text, const BubbleLimits& limits) {
    qsizetype end = std::min(text.size(), limits.characters);
    qsizetype lines = 1;
    qsizetype rows = 0;  // the lines with a "|" in a row, this one included when it has one
    bool rowLine = false;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('|') && !rowLine) {
            rowLine = true;
            // Moves end to the start of the row that is one too many. With a limit of 2,
            // "a|b\nc|d\ne|f" stops at the third pipe with end at 8; the cut below then falls on
            // the newline at 7, which shows two rows and hides 4 characters.
            if (++rows > limits.tableRows) end = text.lastIndexOf(QLatin1Char('\n'), i) + 1;
        } else if (c == QLatin1Char('\n')) {
            // A line without a pipe ends the run, so only consecutive rows count towards the
            // limit.
            if (!rowLine) rows = 0;
            rowLine = false;
            if (++lines > limits.lines) end = i;
        }
    }
    if (end == text.size()) return {text, 0};
    // Cut at the end of the last whole line when there is one, never inside a surrogate pair.
    const qsizetype lineEnd = end > 0 ? text.lastIndexOf(QLatin1Char('\n'), end) : -1;
    // A newline at position 0 doesn't count, since cutting there would show nothing; such a text
    // is cut by characters instead.
    if (lineEnd > 0)
        end = lineEnd;
    else if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    const QStringView rest = QStringView(text).mid(end);
    // Starts from UTF-16 units and takes one off for each surrogate pair, so an emoji stored as
    // two units counts as one character in the note.
    qsizetype hidden = rest.size();
    for (qsizetype i = 0; i + 1 < rest.size(); ++i)
        if (rest.at(i).isHighSurrogate() && rest.at(i + 1).isLowSurrogate()) --hidden;
    return {text.left(end), hidden};
}

QString continuationNote(MessageRole role, qsizetype hiddenCharacters) {
    return QStringLiteral(
               "The %1 continues: %2 more characters. Copy or save the transcript to read all of it.")
        .arg(role == MessageRole::quenmar ? QStringLiteral("answer") : QStringLiteral("message"),
             QLocale(QLocale::English, QLocale::UnitedStates).toString(hiddenCharacters));
}

MessageContent messageContent(MessageRole role, const QString& text, AnswerRenderer renderer,
                              const ui::TextMeasurer& measurer, const BubbleLimits& limits) {
    MessageContent content;
    content.renderer = renderer;
    ShownText shown = shownText(text, limits);
    // Only the text is moved out, so hiddenCharacters can still be read below; from here on the
    // shown part must be taken from content.shown.
    content.shown = std::move(shown.text);
    if (shown.hiddenCharacters > 0) content.continuation = continuationNote(role, shown.hiddenCharacters);
    content.label = labelText(role, content.shown, renderer, measurer);
    return content;
}

StyledText labelText(MessageRole role, const QString& shown, AnswerRenderer renderer,
                     const ui::TextMeasurer& measurer) {
    if (role != MessageRole::quenmar) return StyledText(shown, roleStyle(role));
    const TextColor tint(TextColorRole::accentText);
    switch (renderer) {
        case AnswerRenderer::reader:
            break;
        case AnswerRenderer::markdown:
            return AssistMarkdown::attributed(shown, tint, measurer);
        case AnswerRenderer::plain:
            return AssistTextFormatter::legacyAttributed(shown, tint, measurer);
    }
    // Reached for the reader, whose label stays empty.
    return {};
}

std::optional<QString> transcriptText(MessageRole role, const QString& text, AnswerRenderer renderer,
                                      const ui::TextMeasurer& measurer) {
    if (role != MessageRole::quenmar || renderer == AnswerRenderer::plain) return std::nullopt;
    return copiedText(role, text, measurer);
}

// Pass the message's full text, not MessageContent::shown, or the copy would lose what the bubble
// hides.
QString copiedText(MessageRole role, const QString& text, const ui::TextMeasurer& measurer) {
    if (role != MessageRole::quenmar) return text;
    return AssistTextFormatter::legacyString(text, measurer);
}

BubbleInsets bubbleInsets(MessageRole role, bool readerContent) {
    // The role is decided first, so readerContent has no effect on notes and output.
    if (role == MessageRole::note || role == MessageRole::output) return {12, 1.5, 2, 1.5};
    if (readerContent) return {20, 16, 20, 16};
    return {12, 9, 12, 9};
}

BubbleSpan bubbleSpan(MessageRole role, double width, double natural, const BubbleInsets& insets) {
    if (role != MessageRole::you) return {0, width};
    // With a width of 600, a natural width of 200 and insets of 12 on each side, room is 528 and
    // the bubble is 224 wide at x 376. A natural width of 900 is held to 528 at x 72. A view
    // narrower than 72 gives a width of 0, never a negative one.
    const double room = std::max(width - kQuestionLeftRoom, 0.0);
    const double bubble = std::min(room, natural + insets.left + insets.right);
    return {width - bubble, bubble};
}

}  // namespace quenmar
