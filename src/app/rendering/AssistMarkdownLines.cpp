// The line classifiers of the Markdown renderer, shared with the reader renderer.
#include "app/rendering/AssistMarkdown.h"

#include "common/TrimBlanks.h"

#include <QRegularExpression>

namespace quenmar::AssistMarkdown {

bool isBlank(QChar c) {
    return isSpaceSeparatorOrTab(c);
}

QString trimmed(const QString& line) {
    return trimSpaceSeparators(line);
}

// "```js" gives 3. "```a```" gives none, because it can be a code span within one line.
std::optional<int> openingFence(const QString& trimmedLine) {
    qsizetype count = 0;
    while (count < trimmedLine.size() && trimmedLine.at(count) == QLatin1Char('`')) ++count;
    if (count < 3 || trimmedLine.indexOf(QLatin1Char('`'), count) >= 0) return std::nullopt;
    return int(count);
}

// Two spaces and a tab make 6; counting stops at the first other character.
int indentWidth(const QString& line) {
    int width = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' '))
            width += 1;
        else if (c == QLatin1Char('\t'))
            width += 4;
        else
            break;
    }
    return width;
}

std::optional<ListItem> listItem(const QString& line) {
    qsizetype indentEnd = 0;
    while (indentEnd < line.size() &&
           (line.at(indentEnd) == QLatin1Char(' ') || line.at(indentEnd) == QLatin1Char('\t')))
        ++indentEnd;
    const QString indent = line.left(indentEnd);
    const QString rest = line.mid(indentEnd);
    // Three characters are the least a bullet needs: the sign, a space and some text.
    if (rest.size() < 3) return std::nullopt;
    const QChar first = rest.at(0);
    // The space after the sign keeps "**bold**" and "---" from being items.
    if ((first == QLatin1Char('-') || first == QLatin1Char('*') || first == QLatin1Char('+')) &&
        rest.at(1) == QLatin1Char(' '))
        return ListItem{indent, QStringLiteral("•"), rest.mid(2)};
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits) >= QLatin1Char('0') && rest.at(digits) <= QLatin1Char('9'))
        ++digits;
    if (digits < 1 || digits > 9) return std::nullopt;
    // Makes sure that both the delimiter and the character after it can be read.
    if (digits + 1 >= rest.size()) return std::nullopt;
    const QChar delimiter = rest.at(digits);
    if (delimiter != QLatin1Char('.') && delimiter != QLatin1Char(')')) return std::nullopt;
    if (rest.at(digits + 1) != QLatin1Char(' ')) return std::nullopt;
    // For "12) x" digits is 2: the marker is "12)" and the text starts at 4.
    return ListItem{indent, rest.left(digits + 1), rest.mid(digits + 2)};
}

QString dropColumns(const QString& line, int columns) {
    if (columns <= 0) return line;
    qsizetype start = 0;
    // A tab may take columns below zero, which ends the loop: of two spaces, a tab and "x" with 4
    // columns, only "x" is left.
    while (columns > 0 && start < line.size()) {
        if (line.at(start) == QLatin1Char(' '))
            columns -= 1;
        else if (line.at(start) == QLatin1Char('\t'))
            columns -= 4;
        else
            break;
        ++start;
    }
    return line.mid(start);
}

namespace {

const QRegularExpression& separatorCell() {
    static const QRegularExpression expression(QStringLiteral("^:?-+:?$"));
    return expression;
}

// The hashes must follow a blank or be the whole text, so "Title ##" loses them and "C#" keeps its
// own.
const QRegularExpression& closingHashes() {
    static const QRegularExpression expression(QStringLiteral("(^|\\s)#+$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

}  // namespace

// Gives one cell more than there are unescaped pipes, so empty text is one empty cell. A backslash
// before anything but a pipe stays. "a\|b|c" gives "a|b" and "c".
QStringList splitCells(const QString& inner) {
    QStringList result;
    QString cell;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c == QLatin1Char('\\') && i + 1 < inner.size() && inner.at(i + 1) == QLatin1Char('|')) {
            cell += QLatin1Char('|');
            ++i;
        } else if (c == QLatin1Char('|')) {
            result.append(trimmed(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    result.append(trimmed(cell));
    return result;
}

std::optional<QStringList> cells(const QString& line) {
    const QString row = trimmed(line);
    if (!row.contains(QLatin1Char('|'))) return std::nullopt;
    // A pipe at one end is enough to make a row of a single cell, as in "| a"; without a frame two
    // cells are needed.
    const bool framed = row.startsWith(QLatin1Char('|')) || row.endsWith(QLatin1Char('|'));
    QString inner = row;
    if (inner.startsWith(QLatin1Char('|'))) inner.remove(0, 1);
    // An escaped pipe at the end is cell text, not the frame.
    if (inner.endsWith(QLatin1Char('|')) && !row.endsWith(QLatin1String("\\|"))) inner.chop(1);
    QStringList result = splitCells(inner);
    if (!framed && result.size() < 2) return std::nullopt;
    return result;
}

std::optional<Table> table(const QStringList& lines, qsizetype index) {
    return table(lines, index, cells,
                 [](const QString& cell) { return separatorCell().match(cell).hasMatch(); });
}

std::optional<Table> table(const QStringList& lines, qsizetype index,
                           const std::function<std::optional<QStringList>(const QString&)>& rowCells,
                           const std::function<bool(const QString&)>& isSeparatorCell) {
    // A table needs at least its separator line below the header.
    if (index < 0 || index + 1 >= lines.size()) return std::nullopt;
    const std::optional<QStringList> header = rowCells(lines.at(index));
    if (!header) return std::nullopt;
    const std::optional<QStringList> separator = rowCells(lines.at(index + 1));
    // A separator with another number of cells means the line at index heads no table.
    if (!separator || separator->size() != header->size()) return std::nullopt;
    for (const QString& cell : *separator)
        if (!isSeparatorCell(cell)) return std::nullopt;
    // Starts at 2 for the header and the separator, so a table without body rows is valid.
    Table result{{*header}, 2};
    for (qsizetype j = index + 2; j < lines.size(); ++j) {
        const std::optional<QStringList> row = rowCells(lines.at(j));
        // The first line that is not a row of the same width ends the table and is left for the
        // caller.
        if (!row || row->size() != header->size()) break;
        result.rows.append(*row);
        ++result.lineCount;
    }
    return result;
}

std::optional<Heading> heading(const QString& trimmedLine) {
    // Counting stops at 7, which is enough to tell that a run is too long.
    int level = 0;
    while (level < 7 && level < trimmedLine.size() && trimmedLine.at(level) == QLatin1Char('#')) ++level;
    // The size test comes before the character is read: "##" alone is no heading, nor is "#tag".
    if (level < 1 || level > 6 || trimmedLine.size() <= level || !trimmedLine.at(level).isSpace())
        return std::nullopt;
    QString text = trimmed(trimmedLine.mid(level));
    // "## Title ##" becomes "Title", and a text made of hashes alone becomes empty.
    const QRegularExpressionMatch closing = closingHashes().match(text);
    if (closing.hasMatch()) text = trimmed(text.left(closing.capturedStart()));
    return Heading{level, text};
}

bool isSectionTitle(const QString& trimmedLine) {
    return trimmedLine == QLatin1String("What happened") || trimmedLine == QLatin1String("Likely cause") ||
           trimmedLine == QLatin1String("What to check");
}

bool isThematicBreak(const QString& trimmedLine) {
    if (trimmedLine.size() < 3) return false;
    const QChar mark = trimmedLine.at(0);
    if (mark != QLatin1Char('-') && mark != QLatin1Char('*') && mark != QLatin1Char('_')) return false;
    for (const QChar c : trimmedLine)
        if (c != mark) return false;
    return true;
}

}  // namespace quenmar::AssistMarkdown
