#pragma once

// The base text styles of every answer renderer (body text, code, links and which local file links an
// answer may carry), the switch between rich and plain answers, and the plain renderer: a smaller Markdown
// subset (fenced code, framed pipe tables, headings, the three section titles, thematic breaks, "-" and
// "*" bullets; code spans, bold and links inline). The message view shows the plain rendering when rich
// answers are off and keeps its string as the transcript text of richly rendered answers.

#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/StyledText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

namespace ui {
class TextMeasurer;
}

namespace AssistTextFormatter {

// QUENMAR_RICH_ANSWERS, read on every call: on unless "0", "off", "false" or "no" (lower-cased, untrimmed).
bool richAnswersEnabled();

// System font 13, label colour, line spacing 2.5.
StyledText body(const QString& text);
// Monospaced 12 on the quaternary label colour, at 0.28 inline and 0.18 in blocks.
StyledText code(const QString& text, bool isInline);
// A thematic break: 28 light horizontal box-drawing lines in the separator colour.
StyledText rule();
// A link in the accent link colour, underlined; the label alone when the address is no valid URL; the
// link's Markdown as plain text when it is a local file outside the allowed document roots (the roots of
// the installed AnswerLinkRoots, read once per rendering: RenderingLinkRoots).
StyledText link(const QString& label, const QString& address);

// The plain rendering of a whole answer.
StyledText legacyAttributed(const QString& text, const TextColor& tint, const ui::TextMeasurer& measurer);
// Its characters alone, made without its runs.
QString legacyString(const QString& text, const ui::TextMeasurer& measurer);
// One line that is neither code nor part of a table.
StyledText paragraph(const QString& line, const TextColor& tint, const ui::TextMeasurer& measurer);
std::optional<QString> markdownHeading(const QString& line);
// The line with its "-" or "*" marker replaced by "•".
std::optional<QString> bulletText(const QString& line);
// Code spans, bold and links.
StyledText inlineText(const QString& text);
// The cells of a row framed by pipes.
std::optional<QStringList> cells(const QString& line);
std::optional<AssistMarkdown::Table> table(const QStringList& lines, qsizetype index);
StyledText tableText(const QList<QStringList>& rows, const ui::TextMeasurer& measurer);

}  // namespace AssistTextFormatter

// Rows as tab-separated lines: header cells semibold, a left tab stop after each column but the last at
// the running sum of (the column's width rounded up + 18), line spacing 2.5, 4 after the header row. Both
// renderers set their tables so; they differ in how a cell is styled.
StyledText tabbedTable(const QList<QStringList>& rows,
                       const std::function<StyledText(const QString&)>& styleCell, StyledMeasure& measure);

}  // namespace quenmar
