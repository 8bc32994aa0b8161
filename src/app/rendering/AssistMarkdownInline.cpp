// Inline styling: code spans, images, links, bold italic, bold, strikethrough and italic. Code spans are
// found by a scan of the backtick runs, the other marks by one expression; the earliest mark wins, a code
// span where both start together (no other mark starts with a backtick). What emphasis encloses is scanned
// again, so marks nest.
#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistTextFormatter.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace quenmar::AssistMarkdown {

namespace {

// The alternatives after code spans, in the order that settles ties at one position; the capture groups:
// 1-2 image, 3-4 link, 5 bold italic, 6 bold, 7 strikethrough, 8 italic. Offsets are UTF-16 units; \p{L},
// \p{N} and \s take their Unicode meaning.
const QRegularExpression& markExpression() {
    static const QRegularExpression expression(
        QStringList{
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

CodeSpanScan::CodeSpanScan(const QString& text) {
    const qsizetype size = text.size();
    qsizetype newline = -2;  // the next line feed at or after the current run's end; -1: none
    for (qsizetype i = 0; i < size;) {
        if (text.at(i) != QLatin1Char('`')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && text.at(end) == QLatin1Char('`')) ++end;
        if (newline != -1 && newline < end) newline = text.indexOf(QLatin1Char('\n'), end);
        runsOfLength_[end - i].push_back(runs_.size());
        runs_.push_back({i, end, newline < 0 ? size : newline});
        i = end;
    }
}

std::optional<CodeSpan> CodeSpanScan::next(qsizetype from) {
    // Runs before `first_` closed nothing from any of their positions, and fewer positions cannot either.
    while (first_ < runs_.size() && runs_[first_].end <= from) ++first_;
    for (std::size_t r = first_; r < runs_.size(); ++r) {
        const Run& run = runs_[r];
        // Every position of a run may open a span that takes the rest of the run; the first position with a
        // run of exactly that length later on its line wins, and that run closes it.
        for (qsizetype at = std::max(run.start, from); at < run.end; ++at) {
            const auto same = runsOfLength_.constFind(run.end - at);
            if (same == runsOfLength_.constEnd()) continue;
            const auto after = std::upper_bound(same->begin(), same->end(), r);
            if (after == same->end() || runs_[*after].start > run.lineEnd) continue;
            first_ = r;
            const Run& closing = runs_[*after];
            return CodeSpan{at, closing.end, run.end, closing.start};
        }
    }
    first_ = runs_.size();
    return std::nullopt;
}

StyledText inlineText(const QString& text, const Traits& traits, ReaderContext* context) {
    StyledText result;
    CodeSpanScan spans(text);
    std::optional<CodeSpan> span = spans.next(0);
    QRegularExpressionMatch match = markExpression().match(text);
    qsizetype cursor = 0;
    while (true) {
        // A mark or span that the last one swallowed is looked for again after it.
        if (span && span->start < cursor) span = spans.next(cursor);
        if (match.hasMatch() && match.capturedStart() < cursor) match = markExpression().match(text, cursor);
        const bool code = span && (!match.hasMatch() || span->start < match.capturedStart());
        if (!code && !match.hasMatch()) break;
        const qsizetype start = code ? span->start : match.capturedStart();
        if (cursor < start) result.append(body(text.mid(cursor, start - cursor), traits, context));
        cursor = std::max(cursor, code ? span->end : match.capturedEnd());

        if (code) {
            const QString inner = text.mid(span->codeStart, span->codeEnd - span->codeStart);
            result.append(context ? context->code(inner) : AssistTextFormatter::code(inner, true));
        } else if (took(match, 2)) {
            // Images are not shown: their text and address stand in.
            result.append(
                body(match.captured(1) + QStringLiteral(" (") + match.captured(2) + QLatin1Char(')'), traits,
                     context));
        } else if (took(match, 4)) {
            const QString label = match.captured(3);
            const QString address = match.captured(4);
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
        } else if (took(match, 5)) {
            result.append(inlineText(match.captured(5), with(traits, true, true, false), context));
        } else if (took(match, 6)) {
            result.append(inlineText(match.captured(6), with(traits, true, false, false), context));
        } else if (took(match, 7)) {
            result.append(inlineText(match.captured(7), with(traits, false, false, true), context));
        } else if (took(match, 8)) {
            result.append(inlineText(match.captured(8), with(traits, false, true, false), context));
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
