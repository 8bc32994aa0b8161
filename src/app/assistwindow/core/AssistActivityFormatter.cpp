/*
 * Builds a rich-text document by appending blocks through one cursor. `attributed` decides which
 * sections appear and calls `heading` and `drawn`, which choose the formats and hand the text to
 * `writeLine`. Each write leaves the cursor in a fresh, unformatted block that the next write
 * fills, so the order of calls is the order on the page. Colours are looked up during the build
 * and stored in the text formats.
 */
#include "app/assistwindow/core/AssistActivityFormatter.h"

#include "app/assistwindow/core/AssistAccent.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/Tone.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace quenmar::AssistActivityFormatter {

namespace {

// Hanging indents: wrapped continuation lines start this far in, the first line at the margin.
constexpr double kStatementIndent = 14;
constexpr double kProseIndent = 18;

// Writes `text` as the cursor's current block in the given formats and ends the block, as a line feed would.
void writeLine(QTextCursor& cursor, const QString& text, const QTextBlockFormat& block,
               const QTextCharFormat& chars) {
    // The formats apply to the empty block left by the previous call, so the cursor must stand in
    // an empty block here.
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(chars);
    cursor.insertText(text, chars);
    // The explicit default formats keep this line's margins and hanging indent from carrying over
    // into the next block, which a plain `insertBlock()` would copy.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

}  // namespace

QColor colour(const ActivityLine& line, const Surface& surface) {
    if (line.accented)
        return AssistAccentPalette::color(AssistAccentPalette::Role::text, surface.defaults, surface.palette);
    return ui::toneColor(line.tone, ui::ColorRoles(surface.palette));
}

void heading(QTextCursor& cursor, const QString& text, const Surface& surface) {
    QTextBlockFormat block;
    block.setBottomMargin(3);
    QTextCharFormat chars;
    chars.setFont(ui::systemFont(kFontSize, QFont::DemiBold));
    chars.setForeground(ui::toneColor(ui::Tone::secondary, ui::ColorRoles(surface.palette)));
    writeLine(cursor, text, block, chars);
}

void drawn(QTextCursor& cursor, const ActivityLine& line, const Surface& surface) {
    const bool statement = line.kind == ActivityLine::Kind::statement;
    const double indent = statement ? kStatementIndent : kProseIndent;
    QTextBlockFormat block;
    block.setLeftMargin(indent);
    // Cancels the left margin for the first line: a statement starts at 14 - 14 = 0, its wrapped
    // lines at 14.
    block.setTextIndent(-indent);
    // With `LineDistanceHeight` the 1.5 is extra space between lines, not a multiple of the line
    // height.
    block.setLineHeight(1.5, QTextBlockFormat::LineDistanceHeight);
    block.setBottomMargin(2);
    QTextCharFormat chars;
    chars.setFont(statement ? ui::monospacedFont(kFontSize) : ui::systemFont(kFontSize));
    chars.setForeground(colour(line, surface));
    writeLine(cursor, line.text, block, chars);
}

std::unique_ptr<QTextDocument> attributed(const AssistActivity& activity, bool showingReasoning,
                                          const Surface& surface) {
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    bool written = false;
    const QList<ActivityLine> lines = activityLines(activity.queries, showingReasoning);
    if (!lines.isEmpty()) {
        heading(cursor, activity.heading(), surface);
        for (const ActivityLine& line : lines) drawn(cursor, line, surface);
        written = true;
    }
    if (!activity.reasoning.isEmpty()) {
        // The cursor already stands in an empty block; starting another leaves that one behind as
        // a blank line between the two sections.
        if (written) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        heading(cursor, QStringLiteral("Thinking:"), surface);
        drawn(cursor,
              ActivityLine{activity.reasoning, ActivityLine::Kind::prose, ui::Tone::secondary, std::nullopt},
              surface);
    }
    return document;
}

}  // namespace quenmar::AssistActivityFormatter
