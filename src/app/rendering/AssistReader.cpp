/*
 * Turns answers, activity logs and supporting evidence into styled text for the reader. Three
 * entry functions each set up a Builder, which classifies the lines with the AssistMarkdown
 * classifiers and appends one finished paragraph after another to pieces_. Flags such as
 * blankBefore_, afterHeading_, last_ and region_ carry what came before to the next line and
 * decide its gap, indent and box. Inline text goes through the shared inline_, which numbers cited
 * links in the order they are met. assemble() therefore runs last: it adds the list of sources and
 * joins the pieces.
 */
#include "app/rendering/AssistReader.h"

#include "app/rendering/AnswerLinkRoots.h"
#include "app/rendering/AssistTextFormatter.h"
#include "app/rendering/ReaderTable.h"
#include "app/ui/Tone.h"
#include "common/EnvironmentSwitch.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quenmar {

namespace {

using AssistMarkdown::Block;

const TextColor kLabel(TextColorRole::label);
const TextColor kSecondary(TextColorRole::secondaryLabel);
const TextColor kTertiary(TextColorRole::tertiaryLabel);
const TextColor kSeparator(TextColorRole::separator);

// Quotes deeper than this are indented as this deep: indentation wider than the box leaves each line one
// character wide, and a few hundred ">" held the window for minutes.
constexpr int kDeepestQuote = 10;

// Sizes called rounded: halves away from zero.
double rounded(double value) {
    return std::round(value);
}

// A paragraph at font size `size` with `spacing` above it.
ParagraphStyle standardStyle(double size, double spacing) {
    // At size 15 the line spacing is 4 (4.2 rounded), at size 12 it is 3 (3.36 rounded).
    ParagraphStyle style;
    style.spacingBefore = spacing;
    style.lineSpacing = rounded(0.28 * size);
    return style;
}

TextStyle plainStyle(const StyledFont& font, const TextColor& color) {
    return TextStyle::plain(font, color);
}

// Sets nothing but the font. Used for line ends and for measuring, where colour does not matter.
TextStyle fontOnly(const StyledFont& font) {
    TextStyle style;
    style.font = font;
    return style;
}

// Titles that open a callout region lasting until the next heading. The pattern covers the whole
// text, which headingWords() has already freed of hashes, bold marks and the final colon.
const QRegularExpression& regionHeading() {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^(?:What was read|What Quenmar read|What Quenmar can use on (?:this|these) [\w ]+|)"
            R"(To see more on (?:this|these) [\w ]+|Also noticed(?: on this [\w ]+| in these logs)?|)"
            R"(What this connection could see)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Titles that take only the "- " lines after them into the callout, unlike those of
// regionHeading().
const QRegularExpression& listHeading() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?:Documented in the attached documentation \(not a reading of this server\)|)"
                       R"(Key facts, measured by Quenmar(?: \(times UTC\))?|Settled by what Quenmar read|)"
                       R"(Also in the findings|Not in what Quenmar read)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Lines that become callouts wherever they stand. Only the start is matched, and case counts. The
// test runs on the trimmed line and not on headingWords(), which is why some patterns spell out
// the bold or underscore marks.
const QRegularExpression& noteLine() {
    static const QRegularExpression pattern(
        QStringList{
            QStringLiteral(R"(^(?:- )?Quenmar (?:corrected|could not find|removed)\b)"),
            QStringLiteral(R"(^Also looked up and not used\b)"),
            QStringLiteral(R"(^Note: (?:this link was|these links were) not among\b)"),
            QStringLiteral(R"(^Read in \d+ parts\b)"),
            QStringLiteral(R"(^Not measured: )"),
            QStringLiteral(R"(^Not established(?: as a cause)?: )"),
            QStringLiteral(R"(^(?:\*\*)?Check before acting:?)"),
            QStringLiteral(R"(^\[Quenmar: )"),
            QStringLiteral(R"(^Quenmar does its best\b)"),
            QStringLiteral(R"(^Not checked: )"),
            QStringLiteral(R"(^Checked for this question: )"),
            QStringLiteral(R"(^Findings: the same \d+)"),
            QStringLiteral(R"(^Per-table checks \()"),
            QStringLiteral(R"(^_Written by Quenmar)"),
        }
            .join(QLatin1Char('|')),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A label is cited only when it has 1 to 80 characters before its first colon and something after
// it: "Manual: backups" is cited, "backup guide" stays an ordinary link.
const QRegularExpression& citationLabel() {
    static const QRegularExpression pattern(QStringLiteral(R"(^[^:\n]{1,80}:\s*\S)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// In multiline mode the start anchor holds after each line feed, so "F12 slow query" yields "F12"
// on whichever line it begins.
const QRegularExpression& findingNumber() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^F\d+)"),
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool matches(const QRegularExpression& pattern, const QString& text) {
    return pattern.match(text).hasMatch();
}

// The step markers of activity lines, when followed by a space.
const QList<QChar>& marks() {
    static const QList<QChar> all{QChar(0x2026), QLatin1Char('?'), QChar(0x25CB), QChar(0x2715),
                                  QChar(0x2315), QChar(0x25B8),    QChar(0x00B7), QChar(0x21A9),
                                  QChar(0x21BA), QChar(0x26A0)};
    return all;
}

// The mark is one UTF-16 unit followed by a space, so callers get the remaining text with mid(2).
// "?why" has no mark.
std::optional<QString> leadingMark(const QString& trimmed) {
    if (trimmed.size() >= 2 && marks().contains(trimmed.at(0)) && trimmed.at(1) == QLatin1Char(' '))
        return QString(trimmed.at(0));
    return std::nullopt;
}

// The role that paints an activity line: its tone's, or the accent text's.
TextColor lineColor(const ActivityLine& line) {
    // The accent goes before the tone, whatever the tone is.
    if (line.accented) return TextColor(TextColorRole::accentText);
    switch (line.tone) {
        case ui::Tone::label:
        case ui::Tone::plain:
            return kLabel;
        case ui::Tone::secondary:
            return kSecondary;
        case ui::Tone::tertiary:
            return TextColor(TextColorRole::tertiaryLabel);
        case ui::Tone::orange:
        case ui::Tone::caution:
            return TextColor(TextColorRole::orange);
        case ui::Tone::red:
            return TextColor(TextColorRole::red);
    }
    // Reached only when the tone is none of the values above.
    return kLabel;
}

// The pair is replaced before the lone carriage return, so "\r\n" ends one line and not two. Empty
// text gives one empty line.
QStringList splitLines(const QString& text) {
    QString joined = text;
    joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    joined.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return joined.split(QLatin1Char('\n'));
}

// Tabs are not counted, unlike in indentWidth(): this is for removing the indent of a fence, not
// for measuring columns.
int leadingSpaces(const QString& line) {
    int count = 0;
    while (count < line.size() && line.at(count) == QLatin1Char(' ')) ++count;
    return count;
}

// The length comes from openingFence() and is at least 3, so an empty line cannot pass as a fence.
bool isClosingFence(const QString& trimmed, int length) {
    return trimmed.size() >= length &&
           std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == QLatin1Char('`'); });
}

}  // namespace

// ReaderInline

StyledText ReaderInline::body(const QString& text, const AssistMarkdown::Traits& traits) {
    // Uses the size and colour set last on this object, so both must be set before text is styled.
    // Emphasis replaces the font and leaves the colour.
    StyledText styled(text, plainStyle(StyledFont::system(bodySize_), color_));
    if (traits.any()) AssistMarkdown::apply(traits, styled, bodySize_);
    return styled;
}

StyledText ReaderInline::code(const QString& text) {
    // Code is set a little smaller than the text around it: at body size 15, 13.8 becomes 14.
    TextStyle style = plainStyle(StyledFont::monospaced(std::nearbyint(0.92 * bodySize_)), color_);
    style.flags = RunFlag::readerInlineCode;
    return StyledText(text, style);
}

std::optional<StyledText> ReaderInline::citation(const QString& label, const QString& address) {
    if (!matches(citationLabel(), label)) return std::nullopt;
    const StyledText link = AssistTextFormatter::link(label, address);
    // Without a usable link there is nothing to cite; returning none here, before sources_ is
    // touched, keeps the numbers free of gaps.
    if (link.isEmpty() || !link.runs().front().style.link) return std::nullopt;
    const QUrl url = *link.runs().front().style.link;
    // Numbers start at 1, so 0 stands for an address not cited yet, and source n is at index n -
    // 1.
    int number = numbers_.value(address, 0);
    if (number > 0) {
        // A second label for a known address is added to its source and reuses the number, so one
        // address has one entry in the list.
        QStringList& labels = sources_[number - 1].labels;
        if (!labels.contains(label)) labels.append(label);
    } else {
        sources_.append({address, url, {label}});
        number = int(sources_.size());
        numbers_.insert(address, number);
    }
    // Four fifths of the body size but at least 10: 15 gives 12, and 12 gives 9.6, which rounds to
    // 10.
    TextStyle style =
        plainStyle(StyledFont::system(std::max(rounded(bodySize_ * 0.8), 10.0), FontWeight::medium),
                   TextColor(TextColorRole::link));
    style.link = url;
    // The label is no longer visible in "[1]", so it moves to the tooltip. headingBlock() also
    // tells citations from other links by it.
    style.toolTip = label;
    style.baselineOffset = 1;
    return StyledText(QLatin1Char('[') + QString::number(number) + QLatin1Char(']'), style);
}

namespace AssistReader {

// Both switches must be on; the reader has no effect while rich answers are off.
bool enabled() {
    return AssistTextFormatter::richAnswersEnabled() &&
           environmentSwitchOn("QUENMAR_READER_ANSWERS", SwitchBlanks::kept);
}

// Brings a title to its bare words for the title patterns: "## **Key facts, measured by
// Quenmar:**" loses the hashes, then the bold marks, then the colon. A line without hashes is
// treated the same way.
QString headingWords(const QString& trimmed) {
    qsizetype hashes = 0;
    while (hashes < trimmed.size() && trimmed.at(hashes) == QLatin1Char('#')) ++hashes;
    QString words = AssistMarkdown::trimmed(trimmed.mid(hashes));
    // More than 4 characters are required so that "****" is not cut down to nothing.
    if (words.size() > 4 && words.startsWith(QLatin1String("**")) && words.endsWith(QLatin1String("**")))
        words = words.mid(2, words.size() - 4);
    if (words.endsWith(QLatin1Char(':'))) words.chop(1);
    return AssistMarkdown::trimmed(words);
}

StyledText attributed(const QString& text, const TextColor& tint, const std::optional<TextColor>& bar,
                      const ui::TextMeasurer& measurer) {
    const RenderingLinkRoots linkRoots;
    // Without a bar colour the tint is used at 55 percent of its own alpha. The last value, 0,
    // means that wrapped paragraph lines do not hang.
    Builder builder({tint, bar.value_or(tint.withAlpha(tint.alpha * 0.55)), 15, kLabel, 0}, measurer);
    return builder.build(text);
}

// Smaller and weaker than an answer: size 12 in the secondary colour.
StyledText activity(const AssistActivity& activity, bool showingReasoning, const ui::TextMeasurer& measurer) {
    const RenderingLinkRoots linkRoots;
    Builder builder({TextColor(TextColorRole::accentText), TextColor(TextColorRole::bar), 12, kSecondary, 0},
                    measurer);
    return builder.buildActivity(activity, showingReasoning);
}

StyledText evidence(const QString& supporting, const ui::TextMeasurer& measurer) {
    const RenderingLinkRoots linkRoots;
    // Paragraphs here hang by 16, so wrapped lines stand in from the first one and the finding
    // numbers stay easy to spot.
    Builder builder({TextColor(TextColorRole::accentText), TextColor(TextColorRole::bar), 12, kSecondary, 16},
                    measurer);
    StyledText text = builder.build(supporting);
    // Positions are collected on the finished text and then edited together. They stay valid
    // because the edit changes styles only, not characters.
    QList<std::pair<qsizetype, qsizetype>> numbers;
    QRegularExpressionMatchIterator found = findingNumber().globalMatch(text.string());
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        numbers.append({match.capturedStart(), match.capturedLength()});
    }
    // Equal-width digits: the semibold interface font's digits are tabular in the common desktop fonts.
    text.edit(numbers, [](TextStyle& style) {
        style.font = StyledFont::system(12, FontWeight::semibold);
        style.foreground = kLabel;
    });
    return text;
}

Builder::Builder(const Values& values, const ui::TextMeasurer& measurer)
    : values_(values), measure_(measurer), inline_(values.size, kLabel) {}

// inline_ is shared by all blocks, so size and colour are set anew on each call. Its sources are
// kept between calls, which lets citation numbers run on through the whole text.
StyledText Builder::inlineText(const QString& text, double size, const TextColor& color) {
    inline_.setBodySize(size);
    inline_.setColor(color);
    if (text.size() > AssistMarkdown::kLongTextLimit) return inline_.body(text, {});
    return AssistMarkdown::inlineText(text, {}, &inline_);
}

// Half a unit smaller than inline code: at size 15 this is 13.5, at size 12 it is 10.5.
StyledFont Builder::codeFont() const {
    return StyledFont::monospaced(std::nearbyint(0.92 * values_.size) - 0.5);
}

// A tab in a code block advances by the width of four spaces in the code font.
double Builder::codeTabInterval() {
    return measure_.width(StyledText(QStringLiteral("    "), fontOnly(codeFont())));
}

// Takes the blocks in the same order as the plain renderer: fence, indented code, table, then
// single lines. Each branch moves i past what it used.
StyledText Builder::build(const QString& text) {
    const QStringList lines = splitLines(text);
    // About a paragraph a line: pieces are large, and moving them as the list grows showed in profiles.
    pieces_.reserve(pieces_.size() + lines.size() + 1);
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& line = lines.at(i);
        const QString trimmed = AssistMarkdown::trimmed(line);

        if (const std::optional<int> fence = AssistMarkdown::openingFence(trimmed)) {
            const int indent = leadingSpaces(line);
            QStringList code;
            qsizetype j = i + 1;
            while (j < lines.size() && !isClosingFence(AssistMarkdown::trimmed(lines.at(j)), *fence)) {
                const QString& held = lines.at(j);
                // Removes the indent of the fence at most: with a fence at 2, a line with 1 space
                // loses 1 and a line with 4 keeps 2.
                code.append(held.mid(std::min(indent, leadingSpaces(held))));
                ++j;
            }
            codeBlock(code);
            afterList_ = false;
            // For a fence that is not closed j is already the line count, so this steps past the
            // end and the loop stops.
            i = j + 1;
            continue;
        }

        // Indented text after a list belongs to the item and is not code. Blank lines do not
        // change last_, so this also holds when a blank line lies between.
        if (AssistMarkdown::indentWidth(line) > 3 && !trimmed.isEmpty() && last_ != Block::list &&
            (i == 0 || AssistMarkdown::trimmed(lines.at(i - 1)).isEmpty()) &&
            !AssistMarkdown::listItem(line)) {
            qsizetype j = i;
            while (j < lines.size() && (AssistMarkdown::trimmed(lines.at(j)).isEmpty() ||
                                        AssistMarkdown::indentWidth(lines.at(j)) >= 4))
                ++j;
            qsizetype end = j;
            while (end > i && AssistMarkdown::trimmed(lines.at(end - 1)).isEmpty()) --end;
            QStringList code;
            for (qsizetype k = i; k < end; ++k) code.append(AssistMarkdown::dropColumns(lines.at(k), 4));
            codeBlock(code);
            // The blank lines dropped from the end are walked again and set blankBefore_, which
            // widens the gap to the next block.
            i = end;
            continue;
        }

        if (const std::optional<AssistMarkdown::Table> table = AssistMarkdown::table(lines, i)) {
            // A Table leaves out its separator row, so that row is read again here for the column
            // alignments.
            const QStringList separator = i + 1 < lines.size()
                                              ? AssistMarkdown::cells(lines.at(i + 1)).value_or(QStringList())
                                              : QStringList();
            tableBlock(table->rows, separator);
            last_ = Block::other;
            blankBefore_ = false;
            listStack_.clear();
            i += table->lineCount;
            continue;
        }

        if (trimmed.isEmpty()) {
            // A blank line makes no piece. It is only remembered for the next gap, and an open
            // callout or quote box goes on past it.
            blankBefore_ = true;
            ++i;
            continue;
        }

        lineBlock(line, trimmed);
        blankBefore_ = false;
        ++i;
    }
    return assemble();
}

// Decides first whether the line belongs to a callout and only then looks at its Markdown form, so
// a heading or list item inside a region is shown as a callout line.
void Builder::lineBlock(const QString& line, const QString& trimmed) {
    const QString words = headingWords(trimmed);
    const std::optional<AssistMarkdown::Heading> heading = AssistMarkdown::heading(trimmed);
    const bool section = AssistMarkdown::isSectionTitle(trimmed);
    const bool isRegion = matches(regionHeading(), words);
    const bool isList = !isRegion && matches(listHeading(), words);
    bool continues = false;
    // The two titles are tested before ordinary headings, since they may be written as headings
    // themselves and would otherwise close the region they open.
    if (isRegion) {
        region_ = Region::untilHeading;
        continues = true;
    } else if (isList) {
        region_ = Region::bullets;
        continues = true;
    } else if (heading || section) {
        // Any other heading or section title ends the region and is laid out normally.
        region_ = Region::none;
    } else if (region_ == Region::untilHeading) {
        continues = true;
    } else if (region_ == Region::bullets) {
        // The first line that is not a "- " bullet ends this kind of region and is then treated as
        // ordinary text.
        if (trimmed.startsWith(QLatin1String("- ")))
            continues = true;
        else
            region_ = Region::none;
    }
    const bool titled = isRegion || isList;

    if (matches(noteLine(), trimmed) || continues || titled) {
        calloutLine(line, trimmed, titled);
        last_ = Block::other;
        // The closing line is still part of the callout; the region ends after it, so text that
        // follows is laid out normally.
        if (region_ == Region::untilHeading && trimmed.startsWith(QLatin1String("_Written by Quenmar")))
            region_ = Region::none;
        return;
    }

    if (heading) {
        headingBlock(heading->text, heading->level);
    } else if (section) {
        // Section titles have no hashes and are given the look of a level 3 heading.
        headingBlock(trimmed, 3);
    } else if (AssistMarkdown::isThematicBreak(trimmed)) {
        ruleBlock();
    } else if (trimmed.startsWith(QLatin1Char('>'))) {
        quoteLine(trimmed);
    } else if (const std::optional<AssistMarkdown::ListItem> item = AssistMarkdown::listItem(line)) {
        // Returns early so that last_ stays list; the common end of this method would set it to
        // other.
        listItem(*item, line);
        last_ = Block::list;
        return;
    } else if (last_ == Block::list && AssistMarkdown::indentWidth(line) > 0) {
        // An indented line after an item continues it. last_ is left as list, so several such
        // lines can follow one another.
        listContinuation(trimmed);
        return;
    } else {
        paragraph(trimmed);
    }
    last_ = Block::other;
}

void Builder::codeBlock(const QStringList& lines) {
    listStack_.clear();
    // The lines are separate pieces that share this one box object, which marks them as one block.
    auto box = std::make_shared<TextBox>();
    box->background = kLabel.withAlpha(0.05);
    box->border = BoxEdges::all(1);
    box->borderColor = kSeparator;
    box->padding = {10, 8, 10, 8};
    // With an indent set the box is moved in by it and sits closer to the text above.
    if (codeIndent_ > 0)
        box->margin = {codeIndent_, 2, 0, 6};
    else
        box->margin = {0, blankBefore_ || noPiecesYet() ? 8.0 : 6.0, 0, 6};
    const double interval = codeTabInterval();
    const StyledFont font = codeFont();
    for (const QString& line : lines) {
        Piece piece;
        piece.text = StyledText(line, plainStyle(font, kLabel));
        // Tighter than body text: 1.68 rounds to 2 at size 15, and 1.344 to 1 at size 12.
        piece.style.lineSpacing = rounded(values_.size * 0.4 * 0.28);
        piece.style.defaultTabInterval = interval;
        piece.style.box = box;
        // Gives an empty code line the code font; lineEnd() would otherwise fall back to the body
        // font for it.
        piece.terminator = fontOnly(font);
        pieces_.append(std::move(piece));
    }
    // A block without lines still gets one empty piece, so that its box appears.
    if (lines.isEmpty()) {
        Piece piece;
        piece.style = standardStyle(values_.size, 0);
        piece.style.box = box;
        piece.terminator = fontOnly(font);
        pieces_.append(std::move(piece));
    }
    dropBoxes();
    afterHeading_ = afterList_ = false;
    // Set here rather than in build(), so that both code branches leave the same state behind.
    last_ = Block::other;
    blankBefore_ = false;
}

// A callout is set smaller than the answer: at size 15 the text is 13 (13.2 rounded).
void Builder::calloutLine(const QString& line, const QString& trimmed, bool title) {
    listStack_.clear();
    const double c = rounded(values_.size * 0.88);
    // The first line makes the box and later ones join it, so the margin above depends only on
    // what preceded the first line.
    if (!calloutBlock_) {
        calloutBlock_ = std::make_shared<TextBox>();
        calloutBlock_->background = kLabel.withAlpha(0.045);
        calloutBlock_->border = {3, 0, 0, 0};
        calloutBlock_->borderColor = values_.bar;
        calloutBlock_->padding = {12, 3, 10, 3};
        calloutBlock_->margin = {0, blankBefore_ || noPiecesYet() ? 10.0 : 6.0, 0, 4};
    }
    Piece piece;
    piece.style = standardStyle(c, 3);
    piece.style.box = calloutBlock_;
    // A title is not read as a list item, so it keeps its wording and gets the semibold font
    // below.
    const std::optional<AssistMarkdown::ListItem> item =
        title ? std::nullopt : AssistMarkdown::listItem(line);
    if (item) {
        piece.text = StyledText(QStringLiteral("•\t"), plainStyle(StyledFont::system(c), kTertiary));
        piece.text.append(inlineText(item->text, c, kSecondary));
        piece.style.firstLineHeadIndent = 0;
        // The hanging indent equals the tab stop, so wrapped lines start under the text after the
        // bullet.
        piece.style.headIndent = 14;
        piece.style.tabStops = {TabStop{14, TextAlignment::left}};
        piece.style.defaultTabInterval = 0;
    } else if (const std::optional<AssistMarkdown::Heading> heading = AssistMarkdown::heading(trimmed)) {
        piece.text = inlineText(heading->text, c, kSecondary);
        piece.text.editAll(
            [&](TextStyle& style) { style.font = StyledFont::system(c, FontWeight::semibold); });
    } else {
        piece.text = inlineText(trimmed, c, kSecondary);
        if (title)
            piece.text.editAll(
                [&](TextStyle& style) { style.font = StyledFont::system(c, FontWeight::semibold); });
    }
    // Tells assemble() to put the list of sources before the callouts that end an answer.
    piece.callout = true;
    pieces_.append(std::move(piece));
    // Only the quote box is let go. calloutBlock_ is kept, so the next callout line joins the same
    // box.
    quoteBlock_.reset();
    afterHeading_ = afterList_ = false;
}

// At size 15 level 1 is 23 (22.5 rounded), level 3 is 17 (16.8 rounded), and levels 4 to 6 keep
// 15.
void Builder::headingBlock(const QString& text, int level) {
    listStack_.clear();
    const double scale = level == 1 ? 1.5 : level == 2 ? 1.3 : level == 3 ? 1.12 : 1.0;
    const double f = rounded(scale * values_.size);
    // The first piece has no gap above it; otherwise a higher level gets a larger one.
    const double spacing = noPiecesYet() ? 0 : level == 1 ? 26 : level == 2 ? 22 : level == 3 ? 18 : 14;
    Piece piece;
    piece.text = inlineText(text, f, kLabel);
    // Runs in the heading all become semibold, except code, which keeps its font. A citation mark
    // is made smaller so that "[1]" does not stand as tall as the title.
    piece.text.forEachRun([&](qsizetype, const QString&, TextStyle& style) {
        if (!style.font || style.font->isFixedPitch()) return;
        const bool citation = style.link && !style.toolTip.isEmpty();
        style.font = StyledFont::system(citation ? 0.7 * f : f, FontWeight::semibold);
    });
    piece.style.spacingBefore = spacing;
    // Lines of a wrapped heading stand closer than body text: at f = 20 the spacing is 3.6 instead
    // of 6.
    piece.style.lineSpacing = 0.6 * rounded(0.28 * f);
    pieces_.append(std::move(piece));
    dropBoxes();
    afterHeading_ = true;
    afterList_ = false;
}

void Builder::ruleBlock() {
    listStack_.clear();
    // The rule is an empty paragraph whose box has a single border.
    auto box = std::make_shared<TextBox>();
    box->border = {0, 1, 0, 0};
    box->borderColor = kSeparator;
    box->margin = {0, 10, 0, 10};
    Piece piece;
    piece.style = standardStyle(values_.size, 0);
    piece.style.box = box;
    // assemble() passes over rules as it does over callouts, so the sources come before a rule
    // that closes the answer.
    piece.rule = true;
    // The tiny font keeps the empty paragraph from taking the height of a text line.
    piece.terminator = fontOnly(StyledFont::system(1));
    pieces_.append(std::move(piece));
    dropBoxes();
    afterHeading_ = afterList_ = false;
}

void Builder::quoteLine(const QString& trimmed) {
    listStack_.clear();
    int depth = 0;
    for (const QChar c : trimmed) {
        if (c == QLatin1Char('>'))
            ++depth;
        else if (c != QLatin1Char(' '))
            break;
    }
    Piece piece;
    // The ">" signs are shown as part of the text; the count above only sets the indent.
    piece.text = inlineText(trimmed, values_.size, kSecondary);
    // Quote lines that follow one another share one box, and so one bar.
    if (!quoteBlock_) {
        quoteBlock_ = std::make_shared<TextBox>();
        quoteBlock_->border = {3, 0, 0, 0};
        quoteBlock_->borderColor = kTertiary;
        quoteBlock_->padding = {12, 2, 0, 2};
        quoteBlock_->margin = {0, 12, 0, 6};
    }
    piece.style = standardStyle(values_.size, 0);
    // The caller has seen a leading ">", so depth is at least 1 and the first level is not
    // indented. Depth 3 gives 24, and from depth 10 on it stays at 108.
    piece.style.firstLineHeadIndent = piece.style.headIndent = (std::min(depth, kDeepestQuote) - 1) * 12;
    piece.style.box = quoteBlock_;
    pieces_.append(std::move(piece));
    // Ends an open callout, so a later callout line starts a box of its own.
    calloutBlock_.reset();
    afterHeading_ = afterList_ = false;
}

void Builder::listItem(const AssistMarkdown::ListItem& item, const QString& line) {
    // The stack holds the indents of the open levels in rising order, and its size is the depth.
    // After items at 0, 2 and 4, one at 2 drops the 4 and has depth 2. After 0 and 4, one at 3
    // replaces the 4 and also has depth 2.
    const int w = AssistMarkdown::indentWidth(line);
    while (!listStack_.isEmpty() && listStack_.last() > w) listStack_.removeLast();
    if (listStack_.isEmpty() || listStack_.last() != w) listStack_.append(w);
    const int depth = int(std::max<qsizetype>(listStack_.size(), 1));
    const bool bullet = item.marker == QStringLiteral("•");
    // Bullets change shape with the depth, and from the third level on they stay the same. Numbers
    // are shown as written and not counted again.
    const QString marker = bullet ? (depth == 1   ? QStringLiteral("•")
                                     : depth == 2 ? QStringLiteral("◦")
                                                  : QStringLiteral("▪"))
                                  : item.marker;
    const TextColor markerColor = bullet ? kTertiary : kSecondary;
    // Numbers need more room than bullets.
    const double markerWidth = bullet ? 18 : 26;
    // The order matters: items in a list stay 3 apart even across a blank line, and the other
    // cases apply only to the first item.
    const double spacing = afterList_ ? 3 : noPiecesYet() ? 0 : afterHeading_ ? 5 : blankBefore_ ? 8 : 4;
    Piece piece;
    piece.style = standardStyle(values_.size, spacing);
    piece.style.firstLineHeadIndent = (depth - 1) * 24;
    // A bullet at depth 2 starts at 24 and its text at 42. The tab stop is at the same place, so
    // wrapped lines align with the first.
    piece.style.headIndent = markerWidth + (depth - 1) * 24;
    piece.style.tabStops = {TabStop{piece.style.headIndent, TextAlignment::left}};
    piece.style.defaultTabInterval = 0;
    // Kept for listContinuation(), which sets its lines under the text of this item.
    listHead_ = piece.style.headIndent;
    piece.text =
        StyledText(marker + QLatin1Char('\t'), plainStyle(StyledFont::system(values_.size), markerColor));
    piece.text.append(inlineText(item.text, values_.size, values_.baseColor));
    pieces_.append(std::move(piece));
    dropBoxes();
    afterHeading_ = false;
    afterList_ = true;
}

// Leaves listStack_ as it is, so items after the continuation keep their nesting.
void Builder::listContinuation(const QString& trimmed) {
    Piece piece;
    piece.style = standardStyle(values_.size, 3);
    piece.style.firstLineHeadIndent = piece.style.headIndent = listHead_;
    piece.text = inlineText(trimmed, values_.size, values_.baseColor);
    pieces_.append(std::move(piece));
    dropBoxes();
    afterHeading_ = false;
    afterList_ = true;
}

void Builder::paragraph(const QString& trimmed) {
    listStack_.clear();
    const double spacing = noPiecesYet() ? 0 : afterHeading_ ? 5 : blankBefore_ ? 10 : 4;
    Piece piece;
    piece.style = standardStyle(values_.size, spacing);
    // Affects only wrapped lines, since the first line indent is not set.
    piece.style.headIndent = values_.paragraphHang;
    piece.text = inlineText(trimmed, values_.size, values_.baseColor);
    pieces_.append(std::move(piece));
    dropBoxes();
    afterHeading_ = afterList_ = false;
}

void Builder::tableBlock(const QList<QStringList>& rows, const QStringList& separator) {
    // The header sets the width; AssistMarkdown::table() has already ended the table at a row with
    // another number of cells.
    const int columns = rows.isEmpty() ? 0 : int(rows.first().size());
    const double z = values_.size - 1;
    auto table = std::make_shared<ReaderTable>(int(rows.size()), columns);

    // All cells are styled before any piece is made, because the table measures them together.
    QList<QList<StyledText>> rendered;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<StyledText> cells;
        for (const QString& cell : rows.at(r)) {
            StyledText text = inlineText(cell, z, values_.baseColor);
            if (r == 0)
                text.forEachRun([&](qsizetype, const QString&, TextStyle& style) {
                    // Header cells turn semibold, but code and links, citations among them, keep
                    // their own font.
                    if (style.font && !style.font->isFixedPitch() && !style.link)
                        style.font = StyledFont::system(z, FontWeight::semibold);
                });
            cells.append(text);
        }
        rendered.append(cells);
    }
    table->measure(rendered, measure_);

    const double headerTop = blankBefore_ || noPiecesYet() ? 6 : 4;
    // The gap above the table. A piece without a box can take it as space below; after a boxed
    // piece an empty paragraph without a box is put between the two.
    if (!noPiecesYet()) {
        if (!pieces_.last().style.box) {
            pieces_.last().style.spacingAfter = 10;
        } else {
            Piece spacer;
            spacer.style.lineSpacing = rounded(values_.size * 0.28);
            spacer.terminator = fontOnly(StyledFont::system(8));
            pieces_.append(std::move(spacer));
            dropBoxes();
            afterHeading_ = false;
        }
    }
    const double cellLineSpacing = rounded(0.6 * z * 0.28);
    // One piece for each cell, row by row and from left to right.
    for (qsizetype r = 0; r < rendered.size(); ++r) {
        for (qsizetype o = 0; o < rendered.at(r).size(); ++o) {
            auto cell = std::make_shared<TextBox>();
            cell->table = table;
            cell->row = int(r);
            cell->column = int(o);
            table->addCell(int(o), cell);
            cell->border = BoxEdges::all(1);
            cell->borderColor = kSeparator;
            cell->padding = {10, 6, 10, 6};
            // The header has the strongest shade and carries the margin above the table; of the
            // body rows, the second, fourth and so on are lightly shaded.
            if (r == 0) {
                cell->background = kLabel.withAlpha(0.09);
                cell->margin.top = headerTop;
            } else if (r % 2 == 0) {
                cell->background = kLabel.withAlpha(0.025);
            }
            // The last row carries the margin below. In a table with only a header that is the
            // header row itself.
            if (r + 1 == rendered.size()) cell->margin.bottom = 6;
            Piece piece;
            // The cell is moved out, which is possible because measuring is done; rendered holds
            // no usable text for it afterwards.
            piece.text = std::move(rendered[r][o]);
            piece.style.lineSpacing = cellLineSpacing;
            piece.style.box = cell;
            // A colon at the end alone means right, at both ends centre: "--:" and ":-:". Other
            // columns keep the default alignment.
            if (o < separator.size() && separator.at(o).endsWith(QLatin1Char(':')))
                piece.style.alignment = separator.at(o).startsWith(QLatin1Char(':')) ? TextAlignment::center
                                                                                     : TextAlignment::right;
            piece.terminator = fontOnly(StyledFont::system(z));
            pieces_.append(std::move(piece));
            dropBoxes();
            afterHeading_ = false;
        }
    }
    // Runs after the loop, when all cells have been added to the table.
    table->apply(760);
    afterList_ = false;
}

// Builds the list of cited sources. The flag says that the list starts the text, so its title
// needs no gap above.
QList<Piece> Builder::sourcePieces(bool first) {
    const double s = rounded(values_.size * 0.88);
    const TextStyle font = plainStyle(StyledFont::system(s), kSecondary);
    QList<Piece> result;
    Piece heading;
    heading.text = StyledText(QStringLiteral("Sources"),
                              plainStyle(StyledFont::system(s, FontWeight::semibold), kSecondary));
    heading.style.spacingBefore = first ? 0 : 22;
    heading.style.lineSpacing = rounded(0.28 * s);
    result.append(heading);
    for (qsizetype n = 0; n < inline_.sources().size(); ++n) {
        const ReaderInline::Source& source = inline_.sources().at(n);
        Piece piece;
        piece.style.spacingBefore = 3;
        piece.style.lineSpacing = rounded(0.28 * s);
        piece.style.firstLineHeadIndent = 0;
        piece.style.headIndent = 26;
        piece.style.tabStops = {TabStop{26, TextAlignment::left}};
        // Position n + 1 is the number citation() gave out, because sources_ is only appended to.
        // Sorting it would break the marks in the text.
        piece.text = StyledText(QString::number(n + 1) + QStringLiteral(".\t"), font);
        for (qsizetype k = 0; k < source.labels.size(); ++k) {
            // One address cited under several labels has them side by side, each as a link.
            if (k > 0) piece.text.append(QStringLiteral("; "), font);
            StyledText label = AssistTextFormatter::link(source.labels.at(k), source.address);
            label.editAll([&](TextStyle& style) {
                style.font = StyledFont::system(s);
                style.paragraph.reset();
            });
            piece.text.append(label);
        }
        result.append(std::move(piece));
    }
    return result;
}

StyledText Builder::assemble() {
    // The sources go after the last piece that is not a callout or a rule: read in place rather than
    // inserted, so that neither thousands of sources nor thousands of pieces are moved.
    QList<Piece> sources;
    qsizetype at = pieces_.size();
    if (!inline_.sources().isEmpty()) {
        // Stays 0 when there are only callouts and rules; the sources then open the text.
        at = 0;
        for (qsizetype k = pieces_.size(); k > 0; --k)
            if (!pieces_.at(k - 1).callout && !pieces_.at(k - 1).rule) {
                at = k;
                break;
            }
        sources = sourcePieces(at == 0);
    }
    const qsizetype count = pieces_.size() + sources.size();
    // Maps a position in the output to its piece. With 3 pieces, at = 2 and 2 source pieces,
    // positions 0 and 1 are pieces, 2 and 3 sources, and 4 is the third piece.
    const auto pieceAt = [&](qsizetype c) -> const Piece& {
        if (c < at) return pieces_.at(c);
        if (c < at + sources.size()) return sources.at(c - at);
        return pieces_.at(c - sources.size());
    };
    // Each paragraph gets its style before it is appended, so the work is linear in the pieces.
    StyledText result;
    std::size_t runs = 0;
    // One more for each piece, for its line end.
    for (qsizetype c = 0; c < count; ++c) runs += pieceAt(c).text.runs().size() + 1;
    result.reserve(runs);
    for (qsizetype c = 0; c < count; ++c) {
        const Piece& piece = pieceAt(c);
        ParagraphStyle style = piece.style;
        // The first paragraph starts flush at the top. Unboxed text after a box gets at least 12,
        // so that it does not stick to the frame.
        if (c == 0)
            style.spacingBefore = 0;
        else if (!style.box && pieceAt(c - 1).style.box)
            style.spacingBefore = std::max(style.spacingBefore, 12.0);
        // Run by run into the result: appending merges equal neighbours as a whole-paragraph edit would.
        for (const StyledText::Run& run : piece.text.runs()) {
            TextStyle styled = run.style;
            styled.paragraph = style;
            result.append(run.text, std::move(styled));
        }
        // The last paragraph has no line end.
        if (c + 1 == count) break;
        // The line end carries the paragraph style too, which gives an empty piece its box and
        // spacing.
        TextStyle end = lineEnd(piece);
        end.paragraph = std::move(style);
        result.append(QStringLiteral("\n"), std::move(end));
    }
    return result;
}

// An explicit terminator goes first. The check for empty text must come before the last line,
// which reads the first run.
TextStyle Builder::lineEnd(const Piece& piece) const {
    if (piece.terminator) return *piece.terminator;
    if (piece.text.isEmpty()) return fontOnly(StyledFont::system(values_.size));
    return piece.text.runs().front().style;
}

// Activity

StyledText Builder::buildActivity(const AssistActivity& activity, bool showingReasoning) {
    // The heading appears only when there are lines to show under it.
    const QList<ActivityLine> lines = activityLines(activity.queries, showingReasoning);
    if (!lines.isEmpty()) {
        activityHeading(activity.heading());
        for (const ActivityLine& line : lines) activityLine(line);
    }
    if (!activity.reasoning.isEmpty()) {
        activityHeading(QStringLiteral("Thinking:"));
        blankBefore_ = false;
        // Reasoning is not read as Markdown blocks: each line that is not blank becomes a
        // paragraph, and only inline marks are styled.
        for (const QString& part : splitLines(activity.reasoning)) {
            const QString trimmed = AssistMarkdown::trimmed(part);
            if (trimmed.isEmpty()) {
                blankBefore_ = true;
                continue;
            }
            paragraph(trimmed);
            blankBefore_ = false;
        }
    }
    return assemble();
}

void Builder::activityHeading(const QString& text) {
    Piece piece;
    piece.text =
        StyledText(text, plainStyle(StyledFont::system(values_.size, FontWeight::semibold), kSecondary));
    piece.style = standardStyle(values_.size, noPiecesYet() ? 0 : 10);
    pieces_.append(std::move(piece));
    dropBoxes();
    afterHeading_ = true;
}

void Builder::activityLine(const ActivityLine& line) {
    const QString trimmed = AssistMarkdown::trimmed(line.text);
    const TextColor tone = lineColor(line);
    const std::optional<QString> mark = leadingMark(trimmed);
    if (line.kind == ActivityLine::Kind::prose) {
        // The leading space marks a detail of the step above. It is looked for in line.text, since
        // trimming has removed it from the other string.
        if (line.text.startsWith(QLatin1Char(' '))) {
            detail(trimmed, tone);
        } else if (mark) {
            step(*mark, inlineText(trimmed.mid(2), values_.size, tone), tone);
        } else {
            Piece piece;
            piece.style = standardStyle(values_.size, 6);
            piece.text = inlineText(trimmed, values_.size, tone);
            if (line.accented)
                piece.text.editAll([&](TextStyle& style) {
                    // The whole line takes one font here, code and links included.
                    style.font = StyledFont::system(values_.size, FontWeight::semibold);
                });
            pieces_.append(std::move(piece));
            dropBoxes();
            afterHeading_ = false;
        }
        return;
    }
    const QString marker = mark.value_or(QStringLiteral("•"));
    QString body = mark ? trimmed.mid(2) : trimmed;
    QString suffix;
    // The state is split off so that it stands after the code in plain secondary text: "SELECT 1
    // (running)" becomes the code "SELECT 1" and the suffix "(running)".
    for (const QString& ending :
         {QStringLiteral(" (running)"), QStringLiteral(" (completion not recorded)")}) {
        if (body.endsWith(ending)) {
            body.chop(ending.size());
            suffix = ending.mid(1);
        }
    }
    // A statement of several lines is shown from its raw form in a box. The one-line body is then
    // not used, only its suffix.
    if (line.raw && line.raw->contains(QLatin1Char('\n'))) {
        statementBox(marker, splitLines(*line.raw), suffix, tone);
        return;
    }
    // code() is called directly here, not through inlineText(), so size and colour have to be set
    // by hand. The body is shown as it is, without a search for Markdown marks.
    inline_.setBodySize(values_.size);
    inline_.setColor(tone);
    StyledText text = inline_.code(body);
    if (!suffix.isEmpty())
        text.append(QLatin1Char(' ') + suffix, plainStyle(StyledFont::system(values_.size), kSecondary));
    step(marker, text, tone);
}

void Builder::step(const QString& marker, const StyledText& body, const TextColor& tone) {
    Piece piece;
    piece.style = standardStyle(values_.size, noPiecesYet() || afterHeading_ ? 2 : 5);
    piece.style.firstLineHeadIndent = 0;
    // The same 18 as the tab stop, so wrapped lines start under the text and not under the marker.
    piece.style.headIndent = 18;
    piece.style.tabStops = {TabStop{18, TextAlignment::left}};
    piece.text = StyledText(marker + QLatin1Char('\t'), plainStyle(StyledFont::system(values_.size), tone));
    piece.text.append(body);
    pieces_.append(std::move(piece));
    dropBoxes();
    afterHeading_ = false;
}

void Builder::statementBox(const QString& marker, const QStringList& lines, const QString& suffix,
                           const TextColor& tone) {
    listStack_.clear();
    auto box = std::make_shared<TextBox>();
    box->background = kLabel.withAlpha(0.05);
    box->border = BoxEdges::all(1);
    box->borderColor = kSeparator;
    box->padding = {10, 6, 10, 6};
    box->margin = {0, noPiecesYet() || afterHeading_ ? 2.0 : 6.0, 0, 4};
    const StyledFont font = codeFont();
    const double interval = codeTabInterval();
    // The lines share the box. The marker stands before the first line, and the others are
    // indented by 18 to line up with the text behind its tab.
    for (qsizetype k = 0; k < lines.size(); ++k) {
        Piece piece;
        piece.style.lineSpacing = rounded(values_.size * 0.4 * 0.28);
        piece.style.box = box;
        piece.style.firstLineHeadIndent = k == 0 ? 0 : 18;
        piece.style.headIndent = 18;
        piece.style.tabStops = {TabStop{18, TextAlignment::left}};
        piece.style.defaultTabInterval = interval;
        if (k == 0)
            piece.text.append(marker + QLatin1Char('\t'), plainStyle(StyledFont::system(values_.size), tone));
        piece.text.append(lines.at(k), plainStyle(font, tone));
        // The suffix goes behind the last line; for a single line that is also the one with the
        // marker.
        if (k + 1 == lines.size() && !suffix.isEmpty())
            piece.text.append(QLatin1Char(' ') + suffix,
                              plainStyle(StyledFont::system(values_.size), kSecondary));
        piece.terminator = fontOnly(font);
        pieces_.append(std::move(piece));
    }
    dropBoxes();
    afterHeading_ = afterList_ = false;
    last_ = Block::other;
    blankBefore_ = false;
}

// Indented by 18 like the text in step() and set only 1 below it, so the detail reads as part of
// that step.
void Builder::detail(const QString& text, const TextColor& tone) {
    Piece piece;
    piece.style.spacingBefore = 1;
    piece.style.lineSpacing = rounded(0.28 * values_.size);
    piece.style.firstLineHeadIndent = piece.style.headIndent = 18;
    piece.text = inlineText(text, values_.size, tone);
    pieces_.append(std::move(piece));
    dropBoxes();
    afterHeading_ = false;
}

}  // namespace AssistReader

}  // namespace quenmar
