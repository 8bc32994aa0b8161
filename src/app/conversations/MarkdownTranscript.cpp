#include "app/conversations/MarkdownTranscript.h"

#include "common/EnvironmentSwitch.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace quenmar::MarkdownTranscript {

namespace {

// A line start that Markdown reads as a heading, quote, table row, list item, code fence, rule or heading
// underline. Unicode properties make \s and \d match beyond ASCII.
const QRegularExpression& startsSyntax() {
    static const QRegularExpression expression(
        QStringLiteral(
            "^(?:#|>|\\||[-*+](?:\\s|$)|\\d{1,9}[.)](?:\\s|$)|`{3,}|~{3,}|(?:-{3,}|={3,}|_{3,})\\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// An ATX heading marker; group 2 is the run of "#".
const QRegularExpression& headingMarker() {
    static const QRegularExpression expression(QStringLiteral("^( {0,3})(#{1,6})(?=[ \\t]|$)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// The marks that begin activity lines.
bool isMark(QChar c) {
    static const QString marks = QStringLiteral("\u2026?\u25CB\u2715\u2315\u25B8\u00B7\u21A9\u21BA\u26A0");
    return marks.contains(c);
}

// A line feed that is not the second half of a carriage return and line feed pair.
bool isLoneLineFeed(const QString& text, qsizetype i) {
    return text.at(i) == QLatin1Char('\n') && !(i > 0 && text.at(i - 1) == QLatin1Char('\r'));
}

bool containsLineFeed(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLoneLineFeed(text, i)) return true;
    }
    return false;
}

QString withLineFeeds(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool consistsOf(const QString& text, QChar c) {
    return std::all_of(text.cbegin(), text.cend(), [c](QChar item) { return item == c; });
}

// Indented code, a tab in the indent, or a line start that Markdown reads as syntax.
bool looksLikeSyntax(const QString& line) {
    qsizetype spaces = 0;
    while (spaces < line.size() && line.at(spaces) == QLatin1Char(' ')) ++spaces;
    if (spaces >= 4) return true;
    if (spaces == line.size()) return false;
    if (line.at(spaces) == QLatin1Char('\t')) return true;
    return startsSyntax().match(line.mid(spaces)).hasMatch();
}

QString cutSuffix(QString& body, const QString& suffix) {
    if (!body.endsWith(suffix)) return {};
    body.chop(suffix.size());
    return suffix;
}

QString statementItem(const ActivityLine& line, const QString& trimmed) {
    QString mark;
    QString body = trimmed;
    if (trimmed.size() >= 2 && isMark(trimmed.at(0)) && trimmed.at(1) == QLatin1Char(' ')) {
        mark = trimmed.left(2);
        body = trimmed.mid(2);
    }
    QString suffix = cutSuffix(body, QStringLiteral(" (running)"));
    if (const QString incomplete = cutSuffix(body, QStringLiteral(" (completion not recorded)"));
        !incomplete.isEmpty()) {
        suffix = incomplete;
    }
    if (!line.raw || !containsLineFeed(*line.raw)) {
        return QStringLiteral("- ") + mark + inlineCode(body) + suffix + QLatin1Char('\n');
    }
    // A statement of several lines keeps its layout in a fenced block nested under the item.
    QString item = QStringLiteral("- ") + mark + QStringLiteral("statement:") + suffix + QLatin1Char('\n');
    for (const QString& piece :
         fence(withLineFeeds(*line.raw), QStringLiteral("sql")).split(QLatin1Char('\n'))) {
        if (!piece.isEmpty()) item += QStringLiteral("    ") + piece;
        item += QLatin1Char('\n');
    }
    return item;
}

// "yyyy-MM-dd HH:mm" and the offset from UTC as ±hh:mm.
QString dateText(const QDateTime& when, const QTimeZone& timeZone) {
    const QDateTime local = when.toTimeZone(timeZone);
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return QLocale::c().toString(local, QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(' ') +
           QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString attachedNames(const QList<TranscriptPart>& parts) {
    QStringList names;
    for (const TranscriptPart& part : parts) {
        if (part.activity && part.activity->source && !names.contains(*part.activity->source)) {
            names.append(*part.activity->source);
        }
    }
    return names.isEmpty() ? QStringLiteral("no source") : names.join(QStringLiteral(", "));
}

// One question and what followed it, written by kind rather than in transcript order.
QString group(const QList<TranscriptPart>& parts) {
    const auto ofKind = [&](TranscriptPart::Kind kind) {
        QList<TranscriptPart> selected;
        for (const TranscriptPart& part : parts) {
            if (part.kind == kind) selected.append(part);
        }
        return selected;
    };
    QString text;
    if (parts.first().kind == TranscriptPart::Kind::question) {
        text += QStringLiteral("## You\n\n") + questionBlock(parts.first().text) + QStringLiteral("\n\n");
    }
    for (const TranscriptPart& part : ofKind(TranscriptPart::Kind::answer)) {
        text += QStringLiteral("## Quenmar\n\n") + demoteHeadings(trimNewlines(part.text, false), 2) +
                QStringLiteral("\n\n");
    }
    for (const TranscriptPart& part : ofKind(TranscriptPart::Kind::note)) {
        text += trimNewlines(part.text, true) + QStringLiteral("\n\n");
    }
    for (const TranscriptPart& part : ofKind(TranscriptPart::Kind::evidence)) {
        text += QStringLiteral("### What this rests on\n\n") +
                demoteHeadings(trimNewlines(part.text, false), 3) + QStringLiteral("\n\n");
    }
    for (const TranscriptPart& part : ofKind(TranscriptPart::Kind::activity)) {
        if (!part.activity) continue;
        const QString activity = activityMarkdown(*part.activity, part.showingReasoning);
        if (!activity.isEmpty())
            text += QStringLiteral("### Activity\n\n") + activity + QStringLiteral("\n\n");
    }
    return text;
}

}  // namespace

bool enabled() {
    return environmentSwitchOn("QUENMAR_MARKDOWN_TRANSCRIPT", SwitchBlanks::trimmed);
}

QString build(const QList<TranscriptPart>& parts, const QDateTime& when, const QTimeZone& timeZone,
              const QString& footer) {
    QString document = QStringLiteral("# Quenmar conversation\n\n") + dateText(when, timeZone) +
                       QStringLiteral(" \u00B7 Attached: ") + attachedNames(parts) + QStringLiteral("\n\n");
    qsizetype start = 0;
    while (start < parts.size()) {
        qsizetype end = start + 1;
        while (end < parts.size() && parts.at(end).kind != TranscriptPart::Kind::question) ++end;
        document += group(parts.mid(start, end - start));
        start = end;
    }
    if (!footer.isEmpty()) document += QStringLiteral("---\n\n") + footer + QLatin1Char('\n');
    return document;
}

QString questionBlock(const QString& question) {
    QString normalised = question;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    if (std::any_of(lines.cbegin(), lines.cend(), looksLikeSyntax))
        return fence(normalised, QStringLiteral("text"));
    return normalised;
}

QString fence(const QString& text, const QString& info) {
    qsizetype longest = 0;
    for (const QString& piece : text.split(QLatin1Char('\n'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty() && consistsOf(trimmed, QLatin1Char('`')))
            longest = std::max(longest, trimmed.size());
    }
    const QString marker(std::max<qsizetype>(longest + 1, 3), QLatin1Char('`'));
    return marker + info + QLatin1Char('\n') + text + QLatin1Char('\n') + marker;
}

std::optional<std::pair<int, QChar>> opensFence(const QString& line) {
    qsizetype start = 0;
    while (start < line.size() && line.at(start) == QLatin1Char(' ')) ++start;
    if (start > 3 || start == line.size()) return std::nullopt;
    const QChar c = line.at(start);
    if (c != QLatin1Char('`') && c != QLatin1Char('~')) return std::nullopt;
    qsizetype end = start;
    while (end < line.size() && line.at(end) == c) ++end;
    if (end - start < 3) return std::nullopt;
    // A backtick after the run makes it a code span, not a fence.
    if (c == QLatin1Char('`') && line.indexOf(QLatin1Char('`'), end) >= 0) return std::nullopt;
    return std::make_pair(static_cast<int>(end - start), c);
}

QString demoteHeadings(const QString& text, int levels) {
    QStringList lines = withLineFeeds(text).split(QLatin1Char('\n'));
    std::optional<std::pair<int, QChar>> open;
    for (QString& line : lines) {
        if (open) {
            const QString trimmed = line.trimmed();
            if (trimmed.size() >= open->first && consistsOf(trimmed, open->second)) open.reset();
            continue;
        }
        open = opensFence(line);
        if (open) continue;
        const QRegularExpressionMatch match = headingMarker().match(line);
        if (!match.hasMatch()) continue;
        const qsizetype run = match.capturedLength(2);
        line.replace(match.capturedStart(2), run,
                     QString(std::min<qsizetype>(run + levels, 6), QLatin1Char('#')));
    }
    return lines.join(QLatin1Char('\n'));
}

QString inlineCode(const QString& text) {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (QChar c : text) {
        run = c == QLatin1Char('`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString delimiter(longest + 1, QLatin1Char('`'));
    const bool spaced = text.startsWith(QLatin1Char('`')) || text.endsWith(QLatin1Char('`'));
    return delimiter + (spaced ? QLatin1Char(' ') + text + QLatin1Char(' ') : text) + delimiter;
}

QString trimNewlines(const QString& text, bool leading) {
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    qsizetype end = text.size();
    while (end > 0 && isBreak(text.at(end - 1)) &&
           !(end >= 2 && text.at(end - 1) == QLatin1Char('\n') && text.at(end - 2) == QLatin1Char('\r'))) {
        --end;
    }
    qsizetype start = 0;
    if (leading) {
        while (start < end && isBreak(text.at(start)) &&
               !(text.at(start) == QLatin1Char('\r') && start + 1 < text.size() &&
                 text.at(start + 1) == QLatin1Char('\n'))) {
            ++start;
        }
    }
    return text.mid(start, end - start);
}

QString activityMarkdown(const AssistActivity& activity, bool showingReasoning) {
    const QList<ActivityLine> lines = activityLines(activity.queries, showingReasoning);
    QString text;
    if (!lines.isEmpty()) {
        text += activity.heading() + QStringLiteral("\n\n");
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const ActivityLine& line = lines.at(i);
            const QString trimmed = line.text.trimmed();
            if (line.kind == ActivityLine::Kind::statement) {
                text += statementItem(line, trimmed);
            } else if (i > 0 && line.text.startsWith(QLatin1Char(' '))) {
                text += QStringLiteral("  - ") + trimmed + QLatin1Char('\n');
            } else {
                text += QStringLiteral("- ") + trimmed + QLatin1Char('\n');
            }
        }
        text += QLatin1Char('\n');
    }
    if (!activity.reasoning.isEmpty()) {
        text += QStringLiteral("#### Thinking\n\n") + trimNewlines(withLineFeeds(activity.reasoning), true) +
                QStringLiteral("\n\n");
    }
    while (!text.isEmpty() && isLoneLineFeed(text, text.size() - 1)) text.chop(1);
    return text;
}

}  // namespace quenmar::MarkdownTranscript
