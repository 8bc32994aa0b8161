/*
 * Renders Markdown-like answer text line by line, either as styled runs or as bare characters.
 * legacyAttributed and legacyString share plainWalk, which splits the text, toggles fenced code,
 * tries a table, takes a short path for unmarked lines and leaves the rest to paragraphLine. What
 * it makes goes to a PlainOutput, which keeps runs or characters. The parsers for headings,
 * bullets and table rows return nullopt for a line that isn't theirs, so the order in which they
 * are asked decides how a line reads. One StyledMeasure serves a whole walk, for bullet indents
 * and column widths.
 */
#include "app/rendering/AssistTextFormatter.h"

#include "app/rendering/AnswerLinkRoots.h"
#include "app/rendering/AnswerLinks.h"
#include "common/EnvironmentSwitch.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace AssistTextFormatter {

namespace {

const TextColor kLabel(TextColorRole::label);

TextStyle bodyStyle() {
    TextStyle style = TextStyle::plain(StyledFont::system(13), kLabel);
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 2.5;
    style.paragraph = paragraph;
    return style;
}

StyledText plainBold(const QString& text) {
    return StyledText(text, TextStyle::plain(StyledFont::system(13, FontWeight::semibold), kLabel));
}

// Every character of the newline set ends a line on its own, so "\r\n" leaves an empty line between.
QStringList splitAtNewlines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // Runs even when nothing follows the last newline: "a\n" gives "a" and "", and an empty text
    // gives one empty line, so the list is never empty.
    lines.append(text.mid(start));
    return lines;
}

// Matches a code span, bold or a link, whichever starts first, so the asterisks in `**a**` between
// backticks stay literal. No mark may span lines or be empty, bold can't hold an asterisk, and an
// address ends at its first closing parenthesis or fails at a space. inlineText relies on these
// exact delimiters when it cuts them off.
const QRegularExpression& plainInlineExpression() {
    static const QRegularExpression expression(
        QStringLiteral(R"(`[^`\n]+`|\*\*[^*\n]+\*\*|\[[^\]\n]+\]\((?:https?|file)://[^)\s]+\))"));
    return expression;
}

const QRegularExpression& plainSeparatorCell() {
    static const QRegularExpression expression(QStringLiteral("^:?-{3,}:?$"));
    return expression;
}

StyledText plainTable(const QList<QStringList>& rows, StyledMeasure& measure) {
    return tabbedTable(
        rows, [](const QString& cell) { return inlineText(cell); }, measure);
}

// Headings and section titles come first and keep inline marks as written: "# **a**" shows the
// asterisks, because the text doesn't pass through inlineText. Only this branch uses the tint.
StyledText paragraphLine(const QString& line, const TextColor& tint, StyledMeasure& measure) {
    const QString trimmedLine = AssistMarkdown::trimmed(line);
    const std::optional<QString> headingText = markdownHeading(line);
    const QString display = headingText.value_or(trimmedLine);
    if (headingText || AssistMarkdown::isSectionTitle(display)) {
        TextStyle style = TextStyle::plain(StyledFont::system(13, FontWeight::semibold), tint);
        ParagraphStyle paragraph;
        paragraph.spacingBefore = 10;
        paragraph.spacingAfter = 3;
        style.paragraph = paragraph;
        return StyledText(display, style);
    }
    // Asked before bulletText, which would take a line such as "- - -" for a bullet.
    if (AssistMarkdown::isThematicBreak(trimmedLine)) return rule();
    if (const std::optional<QString> bullet = bulletText(line)) {
        StyledText styled = inlineText(*bullet);
        // The indent holds only spaces and tabs, so the first "•" is the one bulletText put in,
        // even if the item has its own. For "  - item" the prefix is "  • ", and its width,
        // rounded up, makes wrapped lines start under the item's text.
        const QString prefix = bullet->left(bullet->indexOf(QStringLiteral("•"))) + QStringLiteral("• ");
        ParagraphStyle paragraph;
        paragraph.lineSpacing = 2.5;
        paragraph.headIndent =
            std::ceil(measure.width(StyledText(prefix, TextStyle::plain(StyledFont::system(13), kLabel))));
        // Replaces the paragraph style that body() set and gives the same one to code spans and
        // bold, so the hanging indent covers the whole line whatever run it starts with.
        styled.editAll([&](TextStyle& style) { style.paragraph = paragraph; });
        return styled;
    }
    return inlineText(line);
}

}  // namespace

bool richAnswersEnabled() {
    return environmentSwitchOn("QUENMAR_RICH_ANSWERS", SwitchBlanks::kept);
}

StyledText body(const QString& text) {
    return StyledText(text, bodyStyle());
}

StyledText code(const QString& text, bool isInline) {
    TextStyle style = TextStyle::plain(StyledFont::monospaced(12), kLabel);
    style.background = TextColor(TextColorRole::quaternaryLabel, isInline ? 0.28 : 0.18);
    return StyledText(text, style);
}

StyledText rule() {
    return StyledText(QString(28, QChar(0x2500)),
                      TextStyle::plain(StyledFont::system(13), TextColor(TextColorRole::separator)));
}

StyledText link(const QString& label, const QString& address) {
    // Strict parsing leaves a malformed address invalid instead of repairing it, so it ends in the
    // branch that shows the label alone.
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) return body(label);
    if (url.scheme() == QLatin1String("file")) {
        // Judged on the address as written, by the rule a click applies: the path that is checked is the
        // path that would open.
        if (!AnswerLinks::openableFile(address, RenderingLinkRoots::current()))
            return body(QLatin1Char('[') + label + QStringLiteral("](") + address + QLatin1Char(')'));
        // Dropped only after the check, which sees the address with its fragment; the stored
        // target has none.
        url = url.adjusted(QUrl::RemoveFragment);
    }
    StyledText styled = body(label);
    styled.editAll([&](TextStyle& style) {
        style.link = url;
        style.foreground = TextColor(TextColorRole::link);
        style.underline = true;
    });
    return styled;
}

namespace {

// Where the plain renderer's walk puts what it renders: the styled text, or only its characters (the
// transcript's copy of an answer, which may be megabytes long and needs no runs).
class PlainOutput {
public:
    virtual ~PlainOutput() = default;
    virtual void lineEnd() = 0;
    virtual void append(const StyledText& piece) = 0;
    // A line with nothing the renderer styles in it: body text, as it is.
    virtual void appendBody(const QString& line) = 0;
    virtual void appendCode(const QString& line) = 0;
};

class StyledOutput final : public PlainOutput {
public:
    void lineEnd() override { text.append(QStringLiteral("\n")); }
    void append(const StyledText& piece) override { text.append(piece); }
    void appendBody(const QString& line) override { text.append(body(line)); }
    void appendCode(const QString& line) override { text.append(code(line, false)); }

    StyledText text;
};

// Must add the same characters as StyledOutput for the same call, since the copy of an answer is
// meant to read like its rendering. Marked lines and tables still arrive as styled pieces and lose
// their styles here; plain and code lines skip the styling altogether.
class StringOutput final : public PlainOutput {
public:
    void lineEnd() override { text += QLatin1Char('\n'); }
    void append(const StyledText& piece) override {
        for (const StyledText::Run& run : piece.runs()) text += run.text;
    }
    void appendBody(const QString& line) override { text += line; }
    void appendCode(const QString& line) override { text += line; }

    QString text;
};

// A line the walk renders as plain body text: no character of any mark, and not a section title (those
// are set trimmed).
bool unmarked(const QString& line) {
    for (const QChar c : line) {
        // Holds the characters that the parsers behind paragraphLine look for; a new kind of mark
        // needs its character here, or its lines would go out as body text. A false alarm costs
        // only time: the hyphen in "well-known" sends the line to paragraphLine, where inlineText
        // returns it as the same body text.
        switch (c.unicode()) {
            case '`':
            case '*':
            case '[':
            case '#':
            case '-':
            case '_':
            case '|':
                return false;
            default:
                break;
        }
    }
    return !AssistMarkdown::isSectionTitle(AssistMarkdown::trimmed(line));
}

void plainWalk(const QString& text, const TextColor& tint, const ui::TextMeasurer& measurer,
               PlainOutput& out) {
    // Not used by name: it has to live until the walk ends, because link() asks
    // RenderingLinkRoots::current() for each local file address on the way.
    const RenderingLinkRoots linkRoots;
    const QStringList lines = splitAtNewlines(text);
    StyledMeasure measure(measurer);
    bool insideCode = false;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines.at(i);
        // Any line that starts with three backticks after trimming flips the state and is left
        // out, language name included. A fence that is never closed turns the rest of the text
        // into code.
        if (AssistMarkdown::trimmed(line).startsWith(QLatin1String("```"))) {
            insideCode = !insideCode;
            ++i;
            continue;
        }
        // Written before a line rather than after it, so nothing trails the last one.
        if (i != 0) out.lineEnd();
        // Code is asked about before tables and marks, so pipes and asterisks inside a fence stay
        // as they are.
        if (insideCode) {
            out.appendCode(line);
        } else if (const std::optional<AssistMarkdown::Table> found = table(lines, i)) {
            out.append(plainTable(found->rows, measure));
            // Steps over all the lines the table took up; the continue keeps the ++i below from
            // skipping one more.
            i += found->lineCount;
            continue;
        } else if (unmarked(line)) {
            out.appendBody(line);
        } else {
            out.append(paragraphLine(line, tint, measure));
        }
        ++i;
    }
}

}  // namespace

StyledText legacyAttributed(const QString& text, const TextColor& tint, const ui::TextMeasurer& measurer) {
    StyledOutput out;
    plainWalk(text, tint, measurer, out);
    return std::move(out.text);
}

QString legacyString(const QString& text, const ui::TextMeasurer& measurer) {
    StringOutput out;
    // The tint only fills a parameter, as StringOutput drops all styles. The measurer is still
    // used for the tables and bullets that are built on the way.
    plainWalk(text, TextColor(TextColorRole::accentText), measurer, out);
    return std::move(out.text);
}

StyledText paragraph(const QString& line, const TextColor& tint, const ui::TextMeasurer& measurer) {
    StyledMeasure measure(measurer);
    return paragraphLine(line, tint, measure);
}

std::optional<QString> markdownHeading(const QString& line) {
    const QString text = AssistMarkdown::trimmed(line);
    qsizetype run = 0;
    while (run < 6 && run < text.size() && text.at(run) == QLatin1Char('#')) ++run;
    // The text is trimmed, so a lone "#" has nothing after its run and is refused before at(run)
    // could read past the end. Seven hashes fail too: the run stops at six and the next character
    // is no space.
    if (run < 1 || text.size() <= run || !text.at(run).isSpace()) return std::nullopt;
    QString rest = AssistMarkdown::trimmed(text.mid(run));
    // Strips a closing run as well: "## Title ##" gives "Title". With "# ##" the two ends meet and
    // the result is an empty heading, which still counts as a heading.
    qsizetype start = 0;
    qsizetype end = rest.size();
    while (start < end && rest.at(start) == QLatin1Char('#')) ++start;
    while (end > start && rest.at(end - 1) == QLatin1Char('#')) --end;
    return AssistMarkdown::trimmed(rest.mid(start, end - start));
}

std::optional<QString> bulletText(const QString& line) {
    qsizetype indentEnd = 0;
    while (indentEnd < line.size() &&
           (line.at(indentEnd) == QLatin1Char(' ') || line.at(indentEnd) == QLatin1Char('\t')))
        ++indentEnd;
    const QString rest = line.mid(indentEnd);
    // A bullet needs its marker, a space and at least one more character, so "- " alone stays
    // ordinary text.
    if (rest.size() < 3) return std::nullopt;
    if ((rest.at(0) != QLatin1Char('-') && rest.at(0) != QLatin1Char('*')) || rest.at(1) != QLatin1Char(' '))
        return std::nullopt;
    return line.left(indentEnd) + QStringLiteral("• ") + rest.mid(2);
}

// The cursor marks the end of the last match; text between matches, and after the last one,
// becomes body text, so no character outside a mark is lost. An empty text gives an empty result.
StyledText inlineText(const QString& text) {
    StyledText result;
    qsizetype cursor = 0;
    QRegularExpressionMatchIterator matches = plainInlineExpression().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (cursor < match.capturedStart())
            result.append(body(text.mid(cursor, match.capturedStart() - cursor)));
        cursor = match.capturedEnd();
        const QString found = match.captured();
        if (found.startsWith(QLatin1Char('`'))) {
            result.append(code(found.mid(1, found.size() - 2), true));
        } else if (found.startsWith(QLatin1Char('[')) && found.contains(QLatin1String("]("))) {
            // A label can't contain "]", so the first "](" is the divide. With a 2-character label
            // and a 10-character address, found has 16 characters and split is 3: the label is
            // mid(1, 2) and the address mid(5, 10).
            const qsizetype split = found.indexOf(QLatin1String("]("));
            result.append(link(found.mid(1, split - 1), found.mid(split + 2, found.size() - split - 3)));
        } else {
            result.append(plainBold(found.mid(2, found.size() - 4)));
        }
    }
    if (cursor < text.size()) result.append(body(text.mid(cursor)));
    return result;
}

std::optional<QStringList> cells(const QString& line) {
    const QString row = AssistMarkdown::trimmed(line);
    // A lone "|" both starts and ends with a pipe, so the length is checked to make sure that the
    // two are different characters.
    if (row.size() <= 1 || !row.startsWith(QLatin1Char('|')) || !row.endsWith(QLatin1Char('|')))
        return std::nullopt;
    return AssistMarkdown::splitCells(row.mid(1, row.size() - 2));
}

// Lends the shared table parser this renderer's own rules: rows framed by pipes on both sides, and
// separator cells of at least three dashes.
std::optional<AssistMarkdown::Table> table(const QStringList& lines, qsizetype index) {
    return AssistMarkdown::table(
        lines, index, cells, [](const QString& cell) { return plainSeparatorCell().match(cell).hasMatch(); });
}

StyledText tableText(const QList<QStringList>& rows, const ui::TextMeasurer& measurer) {
    StyledMeasure measure(measurer);
    return plainTable(rows, measure);
}

}  // namespace AssistTextFormatter

// Works in two passes, because the tab stops need the widest cell of each column: all cells are
// styled and measured first, then the lines are put together. No rows give an empty text.
StyledText tabbedTable(const QList<QStringList>& rows,
                       const std::function<StyledText(const QString&)>& styleCell, StyledMeasure& measure) {
    QList<QList<StyledText>> styled;
    qsizetype columns = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<StyledText> row;
        for (const QString& cell : rows.at(r)) {
            StyledText text = styleCell(cell);
            // Done before the widths are taken, so a column is measured with its header in the
            // heavier font. It replaces the font of code spans in the header too.
            if (r == 0)
                text.editAll(
                    [](TextStyle& style) { style.font = StyledFont::system(13, FontWeight::semibold); });
            row.append(std::move(text));
        }
        // Rows may differ in length; the longest one sets the number of columns, and shorter ones
        // simply end early.
        columns = std::max(columns, row.size());
        styled.append(std::move(row));
    }
    QList<double> widths(columns, 0);
    for (const QList<StyledText>& row : styled)
        for (qsizetype c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], measure.width(row.at(c)));
    QList<TabStop> stops;
    double location = 0;
    for (qsizetype c = 0; c + 1 < columns; ++c) {
        // Widths of 40.2, 61 and 30 give stops at 41 + 18 = 59 and 59 + 61 + 18 = 138; no tab
        // follows the last column, so it needs no stop.
        location += std::ceil(widths.at(c)) + 18;
        stops.append(TabStop{location, TextAlignment::left});
    }
    const TextStyle tab = [] {
        TextStyle style;
        style.font = StyledFont::system(13);
        return style;
    }();
    StyledText result;
    for (qsizetype r = 0; r < styled.size(); ++r) {
        if (r > 0) result.append(QStringLiteral("\n"));
        StyledText row;
        for (qsizetype c = 0; c < styled.at(r).size(); ++c) {
            if (c > 0) row.append(QStringLiteral("\t"), tab);
            row.append(styled.at(r).at(c));
        }
        ParagraphStyle paragraph;
        paragraph.tabStops = stops;
        paragraph.defaultTabInterval = 0;
        paragraph.lineSpacing = 2.5;
        paragraph.spacingAfter = r == 0 ? 4 : 0;
        // Set once the row is complete, so that tabs and cells share the stops and the paragraph
        // style that body() gave the cells is replaced.
        row.editAll([&](TextStyle& style) { style.paragraph = paragraph; });
        result.append(row);
    }
    return result;
}

}  // namespace quenmar
