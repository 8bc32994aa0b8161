// The block walk of the Markdown renderer: each line classified in a fixed order and emitted at once.
#include "app/rendering/AnswerLinkRoots.h"
#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/AssistTextFormatter.h"

#include <QStringList>

#include <cmath>

namespace quenmar::AssistMarkdown {

namespace {

// The colour that quote() replaces with a weaker one; runs in another colour keep theirs.
const TextColor kLabel(TextColorRole::label);

// A closing fence may be longer than the opening one but may hold nothing else: after an opening
// of 3, a line of 5 backticks closes and "```js" does not.
bool isClosingFence(const QString& trimmedLine, int length) {
    if (trimmedLine.size() < length) return false;
    for (const QChar c : trimmedLine)
        if (c != QLatin1Char('`')) return false;
    return true;
}

// Inline styling, except for texts too long to scan: those are plain body text.
StyledText styledInline(const QString& text) {
    return text.size() <= kLongTextLimit ? inlineText(text) : AssistTextFormatter::body(text);
}

// Replaces the whole paragraph style of the runs rather than single fields, so callers fill in the
// complete style first.
void setParagraph(StyledText& text, const ParagraphStyle& paragraph) {
    text.editAll([&](TextStyle& style) { style.paragraph = paragraph; });
}

StyledText codeLine(const QString& line, bool first, bool last) {
    StyledText text = AssistTextFormatter::code(line, false);
    if (!line.isEmpty()) {
        ParagraphStyle paragraph;
        paragraph.lineSpacing = 1;
        // In a block of one line both first and last hold, so that line gets 4 above and 6 below.
        paragraph.spacingBefore = first ? 4 : 0;
        paragraph.spacingAfter = last ? 6 : 0;
        setParagraph(text, paragraph);
    }
    return text;
}

StyledText headingText(const QString& text, double size, const TextColor& tint) {
    StyledText styled = styledInline(text);
    styled.forEachRun([&](qsizetype, const QString&, TextStyle& style) {
        // Links and code keep the look inline styling gave them; the other runs, emphasised ones
        // too, take the heading's font and colour.
        if (style.link || (style.font && style.font->isFixedPitch())) return;
        style.font = StyledFont::system(size, FontWeight::semibold);
        style.foreground = tint;
    });
    ParagraphStyle paragraph;
    paragraph.spacingBefore = 10;
    paragraph.spacingAfter = 3;
    setParagraph(styled, paragraph);
    return styled;
}

// Levels 3 to 6 share 13, the size step() also passes for section titles.
double headingSize(int level) {
    return level == 1 ? 16 : level == 2 ? 14.5 : 13;
}

// The ">" signs stay in the shown text; they are only counted for the indent. For "> > a" the
// depth is 2 and both indents are 28.
StyledText quote(const QString& trimmedLine) {
    int depth = 0;
    for (const QChar c : trimmedLine) {
        if (c == QLatin1Char('>'))
            ++depth;
        else if (c != QLatin1Char(' '))
            break;
    }
    StyledText styled = styledInline(trimmedLine);
    styled.forEachRun([](qsizetype, const QString&, TextStyle& style) {
        if (style.foreground == kLabel) style.foreground = TextColor(TextColorRole::secondaryLabel);
    });
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 2.5;
    paragraph.firstLineHeadIndent = 14.0 * depth;
    paragraph.headIndent = 14.0 * depth;
    setParagraph(styled, paragraph);
    return styled;
}

StyledText listText(const ListItem& item, StyledMeasure& measure) {
    const QString prefix = item.indent + item.marker + QLatin1Char(' ');
    StyledText styled = styledInline(prefix + item.text);
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 2.5;
    // Wrapped lines start under the item's text. The indent as written is part of the prefix, so a
    // nested item hangs deeper.
    paragraph.headIndent =
        std::ceil(measure.width(StyledText(prefix, TextStyle::plain(StyledFont::system(13), kLabel))));
    setParagraph(styled, paragraph);
    return styled;
}

// One walk over the lines; its state lives here for one call.
class Walk {
public:
    Walk(const QString& text, const TextColor& tint, const ui::TextMeasurer& measurer)
        : tint_(tint), measure_(measurer) {
        QString normalized = text;
        // The pair goes first: replacing lone carriage returns before it would turn each "\r\n"
        // into two line ends.
        normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        lines_ = normalized.split(QLatin1Char('\n'));
    }

    StyledText run() {
        qsizetype i = 0;
        while (i < lines_.size()) i = step(i);
        // This moves the result out, so a Walk is good for one run() call.
        return std::move(result_);
    }

private:
    void appendPiece(const StyledText& piece) {
        // The line feed goes before each piece but the first. A flag is needed because the first
        // piece may be empty, which looks the same as no piece in the result.
        if (emitted_) result_.append(QStringLiteral("\n"));
        result_.append(piece);
        emitted_ = true;
    }

    bool blankAt(qsizetype i) const { return trimmed(lines_.at(i)).isEmpty(); }

    // Renders the line at `i` and whatever block it opens; answers the index to go on with.
    qsizetype step(qsizetype i) {
        const QString& line = lines_.at(i);
        const QString trimmedLine = trimmed(line);

        // Tested first, so that lines inside a fence are not read as headings, lists or tables.
        if (const std::optional<int> fence = openingFence(trimmedLine)) return fencedCode(i, *fence);
        // Four columns make code only at the start or after a blank line, and not after a list,
        // where the indent belongs to the item.
        if (indentWidth(line) >= 4 && !trimmedLine.isEmpty() && last_ != Block::list &&
            (i == 0 || blankAt(i - 1)) && !listItem(line))
            return indentedCode(i);
        // Ahead of headings and the rest: "# a | b" over "---|---" is a table.
        if (const std::optional<Table> found = table(lines_, i)) {
            appendPiece(tabbedTable(found->rows, styledInline, measure_));
            last_ = Block::other;
            return i + found->lineCount;
        }
        Block next = Block::other;
        if (const std::optional<Heading> found = heading(trimmedLine)) {
            appendPiece(headingText(found->text, headingSize(found->level), tint_));
        } else if (isSectionTitle(trimmedLine)) {
            appendPiece(headingText(trimmedLine, 13, tint_));
        } else if (isThematicBreak(trimmedLine)) {
            appendPiece(AssistTextFormatter::rule());
        } else if (trimmedLine.startsWith(QLatin1Char('>'))) {
            appendPiece(quote(trimmedLine));
        } else if (const std::optional<ListItem> item = listItem(line)) {
            appendPiece(listText(*item, measure_));
            next = Block::list;
        } else {
            // A blank line leaves the kind of the block before it, so indented lines after a list item
            // and blank lines stay list text.
            appendPiece(styledInline(line));
            if (trimmedLine.isEmpty()) next = last_;
        }
        last_ = next;
        return i + 1;
    }

    void emitCode(const QStringList& code) {
        // An empty block, such as a fence closed on the next line, adds no piece.
        for (qsizetype k = 0; k < code.size(); ++k)
            appendPiece(codeLine(code.at(k), k == 0, k == code.size() - 1));
        last_ = Block::other;
    }

    qsizetype fencedCode(qsizetype i, int fence) {
        const QString& opening = lines_.at(i);
        // Only spaces count, and each code line loses at most that many: behind a fence indented
        // by 2, a line with 4 spaces keeps 2.
        qsizetype fenceIndent = 0;
        while (fenceIndent < opening.size() && opening.at(fenceIndent) == QLatin1Char(' ')) ++fenceIndent;
        QStringList code;
        qsizetype j = i + 1;
        for (; j < lines_.size(); ++j) {
            if (isClosingFence(trimmed(lines_.at(j)), fence)) break;
            const QString& line = lines_.at(j);
            qsizetype drop = 0;
            while (drop < fenceIndent && drop < line.size() && line.at(drop) == QLatin1Char(' ')) ++drop;
            code.append(line.mid(drop));
        }
        emitCode(code);
        // Without a closing fence the code runs to the end of the text; otherwise the closing line
        // is skipped.
        return j < lines_.size() ? j + 1 : j;
    }

    // step() calls this on a line that is not blank, so end finishes above i and the walk moves
    // on. Blank lines between code lines stay in the block.
    qsizetype indentedCode(qsizetype i) {
        qsizetype end = i;
        while (end < lines_.size() && (blankAt(end) || indentWidth(lines_.at(end)) >= 4)) ++end;
        // Blank lines after the block are not part of it: they are walked again as blank lines.
        while (end > i && blankAt(end - 1)) --end;
        QStringList code;
        for (qsizetype k = i; k < end; ++k) code.append(dropColumns(lines_.at(k), 4));
        emitCode(code);
        return end;
    }

    const TextColor tint_;
    StyledMeasure measure_;
    QStringList lines_;
    StyledText result_;
    bool emitted_ = false;
    Block last_ = Block::none;
};

}  // namespace

StyledText attributed(const QString& text, const TextColor& tint, const ui::TextMeasurer& measurer) {
    const RenderingLinkRoots linkRoots;
    return Walk(text, tint, measurer).run();
}

}  // namespace quenmar::AssistMarkdown
