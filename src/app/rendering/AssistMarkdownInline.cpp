// Inline styling: code spans, images, links, bold italic, bold, strikethrough and italic, found by one
// expression and nested by re-scanning what emphasis encloses.
#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistTextFormatter.h"

#include <QRegularExpression>

#include <algorithm>

namespace quenmar::AssistMarkdown {

namespace {

// The alternatives in the order that settles ties at one position; the capture groups are numbered
// across the joined expression (1-2 code, 3-4 image, 5-6 link, 7 bold italic, 8 bold, 9 strikethrough,
// 10 italic). Offsets are UTF-16 units; \p{L}, \p{N} and \s take their Unicode meaning.
const QRegularExpression& inlineExpression() {
    static const QRegularExpression expression(
        QStringList{
            QStringLiteral(R"((`+)(?!`)(.+?)(?<!`)\1(?!`))"),
            QStringLiteral(R"(!\[([^\]\n]*)\]\(((?:https?|file)://[^)\s]+)\))"),
            QStringLiteral(R"(\[([^\]\n]+)\]\(((?:https?|file)://[^)\s]+)\))"),
            QStringLiteral(
                R"((?<![^\s(\["'])\*\*\*(?=[\p{L}\p{N}\[`])([^*\n]+?)(?<=\S)\*\*\*(?=$|[\s.,;:!?)\]]))"),
            QStringLiteral(
                R"((?<![^\s(\["'])\*\*(?=[\p{L}\p{N}\[`])([^*\n]+?)(?<=\S)\*\*(?=$|[\s.,;:!?)\]]))"),
            QStringLiteral(R"(~~([^~\n]+)~~)"),
            QStringLiteral(
                R"((?<![^\s(\["'])\*(?=[\p{L}\p{N}\[`])([^*\n]+?)(?<=[\p{L}\p{N})`\]])\*(?=$|[\s.,;:!?)\]]))"),
        }
            .join(QLatin1Char('|')),
        QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

bool took(const QRegularExpressionMatch& match, int group) {
    return match.capturedStart(group) >= 0;
}

Traits with(Traits traits, bool bold, bool italic, bool strikethrough) {
    traits.bold = traits.bold || bold;
    traits.italic = traits.italic || italic;
    traits.strikethrough = traits.strikethrough || strikethrough;
    return traits;
}

}  // namespace

StyledText inlineText(const QString& text, const Traits& traits, ReaderContext* context) {
    StyledText result;
    qsizetype cursor = 0;
    QRegularExpressionMatchIterator matches = inlineExpression().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        if (cursor < start) result.append(body(text.mid(cursor, start - cursor), traits, context));
        cursor = std::max(cursor, match.capturedEnd());

        if (took(match, 1)) {
            result.append(context ? context->code(match.captured(2))
                                  : AssistTextFormatter::code(match.captured(2), true));
        } else if (took(match, 4)) {
            // Images are not shown: their text and address stand in.
            result.append(
                body(match.captured(3) + QStringLiteral(" (") + match.captured(4) + QLatin1Char(')'), traits,
                     context));
        } else if (took(match, 6)) {
            const QString label = match.captured(5);
            const QString address = match.captured(6);
            if (context) {
                if (std::optional<StyledText> citation = context->citation(label, address)) {
                    // A link in parentheses becomes the bare citation.
                    const qsizetype end = match.capturedEnd();
                    if (!result.isEmpty() && result.runs().back().text.endsWith(QLatin1Char('(')) &&
                        start > 0 && text.at(start - 1) == QLatin1Char('(') && end < text.size() &&
                        text.at(end) == QLatin1Char(')')) {
                        result.remove(result.length() - 1, 1);
                        cursor = end + 1;
                    }
                    result.append(*citation);
                    continue;
                }
            }
            StyledText link = AssistTextFormatter::link(label, address);
            if (traits.any()) apply(traits, link, context ? context->bodySize() : 13);
            result.append(link);
        } else if (took(match, 7)) {
            result.append(inlineText(match.captured(7), with(traits, true, true, false), context));
        } else if (took(match, 8)) {
            result.append(inlineText(match.captured(8), with(traits, true, false, false), context));
        } else if (took(match, 9)) {
            result.append(inlineText(match.captured(9), with(traits, false, false, true), context));
        } else if (took(match, 10)) {
            result.append(inlineText(match.captured(10), with(traits, false, true, false), context));
        }
    }
    if (cursor < text.size()) result.append(body(text.mid(cursor), traits, context));
    return result;
}

StyledText body(const QString& text, const Traits& traits, ReaderContext* context) {
    if (context) return context->body(text, traits);
    if (!traits.any()) return AssistTextFormatter::body(text);
    if (traits.bold && !traits.italic && !traits.strikethrough)
        return StyledText(text, TextStyle::plain(StyledFont::system(13, FontWeight::semibold),
                                                 TextColor(TextColorRole::label)));
    StyledText styled = AssistTextFormatter::body(text);
    apply(traits, styled, 13);
    return styled;
}

void apply(const Traits& traits, StyledText& text, double size) {
    if (traits.strikethrough) text.editAll([](TextStyle& style) { style.strikethrough = true; });
    if (traits.bold || traits.italic) {
        StyledFont font = StyledFont::system(size, traits.bold ? FontWeight::semibold : FontWeight::regular);
        font.italic = traits.italic;
        text.editAll([&](TextStyle& style) { style.font = font; });
    }
}

}  // namespace quenmar::AssistMarkdown
