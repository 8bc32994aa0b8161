#include "app/rendering/StyledTextDocument.h"

#include "app/rendering/AnswerAccent.h"
#include "app/rendering/ReaderTable.h"
#include "app/ui/ColorRoles.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextOption>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace quenmar {

TextPalette::TextPalette(const QPalette& palette) : TextPalette(palette, AnswerAccent::installed()) {}

TextPalette::TextPalette(const QPalette& palette, const AnswerAccent& accent)
    : palette_(palette), accent_(accent) {}

QColor TextPalette::color(const TextColor& color) const {
    using AccentRole = AssistAccentPalette::Role;
    const ui::ColorRoles roles(palette_);
    QColor base;
    switch (color.role) {
        case TextColorRole::label:
            base = roles.color(ui::ColorRole::label);
            break;
        case TextColorRole::secondaryLabel:
            base = roles.color(ui::ColorRole::secondaryLabel);
            break;
        case TextColorRole::tertiaryLabel:
            base = roles.color(ui::ColorRole::tertiaryLabel);
            break;
        case TextColorRole::quaternaryLabel:
        case TextColorRole::separator:
            // The faintest text colour: code backgrounds and hair lines.
            base = palette_.color(QPalette::WindowText);
            base.setAlphaF(base.alphaF() * 0.1f);
            break;
        case TextColorRole::textBackground:
            base = palette_.color(QPalette::Base);
            break;
        case TextColorRole::orange:
            base = roles.orange();
            break;
        case TextColorRole::red:
            base = roles.red();
            break;
        case TextColorRole::accentText:
            base = accent_.color(AccentRole::text, palette_);
            break;
        case TextColorRole::link:
            base = accent_.color(AccentRole::link, palette_);
            break;
        case TextColorRole::bar:
            base = accent_.color(AccentRole::bar, palette_);
            break;
        case TextColorRole::bubble:
            base = accent_.color(AccentRole::bubble, palette_);
            break;
    }
    base.setAlphaF(float(base.alphaF() * color.alpha));
    return base;
}

namespace StyledTextDocument {

namespace {

Qt::Alignment qtAlignment(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::natural:
            return Qt::AlignLeading;
        case TextAlignment::left:
            return Qt::AlignLeft | Qt::AlignAbsolute;
        case TextAlignment::center:
            return Qt::AlignHCenter;
        case TextAlignment::right:
            return Qt::AlignRight | Qt::AlignAbsolute;
        case TextAlignment::justified:
            return Qt::AlignJustify;
    }
    return Qt::AlignLeading;
}

QTextOption::TabType qtTabType(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::center:
            return QTextOption::CenterTab;
        case TextAlignment::right:
            return QTextOption::RightTab;
        case TextAlignment::natural:
        case TextAlignment::left:
        case TextAlignment::justified:
            break;
    }
    return QTextOption::LeftTab;
}

struct Piece {
    QString text;
    const TextStyle* style;
};

struct Paragraph {
    std::vector<Piece> pieces;
    const TextStyle* terminator = nullptr;  // the line end's style; none for the last paragraph
};

std::vector<Paragraph> paragraphs(const StyledText& text) {
    std::vector<Paragraph> result(1);
    for (const StyledText::Run& run : text.runs()) {
        qsizetype start = 0;
        while (start <= run.text.size()) {
            const qsizetype end = run.text.indexOf(QLatin1Char('\n'), start);
            const qsizetype stop = end < 0 ? run.text.size() : end;
            if (stop > start) result.back().pieces.push_back({run.text.mid(start, stop - start), &run.style});
            if (end < 0) break;
            result.back().terminator = &run.style;
            result.emplace_back();
            start = end + 1;
        }
    }
    return result;
}

// Formats made once per distinct style: answers repeat a handful of styles over thousands of runs.
template <typename Style, typename Format>
class FormatCache {
public:
    template <typename Make>
    const Format& get(const Style& style, std::size_t key, Make make) {
        std::vector<std::pair<Style, Format>>& bucket = buckets_[key];
        for (const auto& [known, format] : bucket)
            if (known == style) return format;
        bucket.emplace_back(style, make());
        return bucket.back().second;
    }

private:
    std::unordered_map<std::size_t, std::vector<std::pair<Style, Format>>> buckets_;
};

std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t keyOf(const ParagraphStyle& p) {
    std::size_t key = std::hash<double>()(p.lineSpacing);
    for (const double value :
         {p.spacingBefore, p.spacingAfter, p.firstLineHeadIndent, p.headIndent, p.defaultTabInterval})
        key = mix(key, std::hash<double>()(value));
    return mix(mix(key, std::size_t(p.tabStops.size())), std::size_t(p.alignment));
}

std::size_t keyOf(const TextStyle& s) {
    std::size_t key = 0;
    if (s.font)
        key = mix(mix(mix(std::hash<double>()(s.font->size), std::size_t(s.font->weight)),
                      std::size_t(s.font->family)),
                  s.font->italic);
    if (s.foreground)
        key = mix(mix(key, std::size_t(s.foreground->role) + 1), std::hash<double>()(s.foreground->alpha));
    if (s.background)
        key = mix(mix(key, std::size_t(s.background->role) + 1), std::hash<double>()(s.background->alpha));
    key = mix(key, std::size_t(s.underline) | std::size_t(s.strikethrough) << 1 | std::size_t(s.flags) << 2);
    if (s.link) key = mix(key, qHash(s.link->toString()));
    if (s.paragraph) key = mix(key, keyOf(*s.paragraph));
    return key;
}

// Qt looks for the next break opportunity from every line it wraps, so laying out a word of n characters
// costs n² (an unbroken megabyte took 30 s). A word longer than this gets an invisible break opportunity
// (U+200B) after every so many characters; views leave them out of copies. `unbroken` carries the length of
// the word so far across the pieces of a paragraph.
constexpr qsizetype kLongestUnbrokenRun = 1000;

QString withBreakOpportunities(const QString& text, qsizetype& unbroken) {
    QString broken;
    qsizetype copied = 0;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == kBreakOpportunity) {
            unbroken = 0;
            continue;
        }
        if (++unbroken <= kLongestUnbrokenRun || c.isLowSurrogate()) continue;
        broken += QStringView(text).mid(copied, i - copied);
        broken += kBreakOpportunity;
        copied = i;
        changed = true;
        unbroken = 1;
    }
    if (!changed) return text;
    broken += QStringView(text).mid(copied);
    return broken;
}

// The style that sets a paragraph: its first character's, or its line end's when it is empty.
const TextStyle* leadingStyle(const Paragraph& paragraph) {
    return paragraph.pieces.empty() ? paragraph.terminator : paragraph.pieces.front().style;
}

}  // namespace

QTextCharFormat charFormat(const TextStyle& style, const TextPalette& palette) {
    QTextCharFormat format;
    if (style.font) format.setFont(qtFont(*style.font));
    if (style.foreground) format.setForeground(palette.color(*style.foreground));
    if (style.background) format.setBackground(palette.color(*style.background));
    if (style.underline) format.setFontUnderline(true);
    if (style.strikethrough) format.setFontStrikeOut(true);
    if (style.link) {
        format.setAnchor(true);
        format.setAnchorHref(style.link->toString(QUrl::FullyEncoded));
    }
    if (!style.toolTip.isEmpty()) format.setToolTip(style.toolTip);
    if (style.baselineOffset != 0) {
        const QFontMetricsF metrics(qtFont(style.font.value_or(StyledFont::system(13))));
        if (metrics.height() > 0) format.setBaselineOffset(style.baselineOffset / metrics.height() * 100);
    }
    if (style.flags != 0) format.setProperty(kRunFlagsProperty, int(style.flags));
    return format;
}

QTextBlockFormat blockFormat(const ParagraphStyle& paragraph) {
    QTextBlockFormat format;
    if (paragraph.lineSpacing != 0)
        format.setLineHeight(paragraph.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setTopMargin(paragraph.spacingBefore);
    format.setBottomMargin(paragraph.spacingAfter);
    format.setLeftMargin(paragraph.headIndent);
    format.setTextIndent(paragraph.firstLineHeadIndent - paragraph.headIndent);
    format.setAlignment(qtAlignment(paragraph.alignment));
    QList<QTextOption::Tab> tabs;
    double last = 0;
    for (const TabStop& stop : paragraph.tabStops) {
        // Qt measures tab positions from where the first line starts, the styles from the text's left edge.
        tabs.append(
            QTextOption::Tab(stop.location - paragraph.firstLineHeadIndent, qtTabType(stop.alignment)));
        last = std::max(last, stop.location);
    }
    if (paragraph.defaultTabInterval > 0) {
        for (double at = (std::floor(last / paragraph.defaultTabInterval) + 1) * paragraph.defaultTabInterval;
             at <= kDefaultTabReach; at += paragraph.defaultTabInterval)
            tabs.append(QTextOption::Tab(at - paragraph.firstLineHeadIndent, QTextOption::LeftTab));
    }
    if (!tabs.isEmpty()) format.setTabPositions(tabs);
    return format;
}

namespace {

// A reader table is laid out without Qt's borders: collapsed borders made Qt weigh every cell edge against
// its neighbours' at each look at a cell while it lays a table out, about a third of a long answer's layout.
// Each cell's padding takes the half of each border line that Qt gave it, and the table's margins the
// half of its outer lines that Qt set outside the cells, so that text, cells and table sit where the
// collapsed borders put them; the view paints the lines and the cells' backgrounds (kCellLooksProperty).
// Qt copies a cell's whole format on every look at the cell (several times per cell and edge), and a cell
// takes the table's padding where it sets none: the padding lives on the table, set from its first cell,
// and each cell carries only what differs.
QTextTableFormat boxTableFormat(const TextBox& box) {
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setPadding(0);
    format.setLeftMargin(box.margin.left);
    format.setTopMargin(box.margin.top);
    format.setRightMargin(box.margin.right);
    format.setBottomMargin(box.margin.bottom);
    format.setAlignment(Qt::AlignLeft);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    return format;
}

// A cell's looks as collapsed borders drew them: its borders, their colour, its background and its own
// padding where it differs from its table's.
QTextTableCellFormat cellLooks(const TextBox& box, double tablePadding, const TextPalette& palette) {
    QTextTableCellFormat format;
    const auto pad = [&](QTextFormat::Property property, double value) {
        if (value != tablePadding) format.setProperty(property, value);
    };
    pad(QTextFormat::TableCellLeftPadding, box.padding.left);
    pad(QTextFormat::TableCellTopPadding, box.padding.top);
    pad(QTextFormat::TableCellRightPadding, box.padding.right);
    pad(QTextFormat::TableCellBottomPadding, box.padding.bottom);
    format.setLeftBorder(box.border.left);
    format.setTopBorder(box.border.top);
    format.setRightBorder(box.border.right);
    format.setBottomBorder(box.border.bottom);
    format.setBorderBrush(QBrush(palette.color(box.borderColor)));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    if (box.background) format.setBackground(palette.color(*box.background));
    return format;
}

// The line end of a cell's first block, which Qt keeps as the cell's format and copies on every look at
// the cell while it lays a table out (dozens of times per cell): only the font's family, size, weight
// and slant stay set (an empty cell's line takes its height from them), the rest of the font follows the
// document's, and the run's colours, link and flags go (nothing draws a line end), so a table of
// thousands of cells copies a handful of properties on each look.
QTextCharFormat slimLineEnd(const QTextCharFormat& lineEnd) {
    QTextCharFormat slim;
    if (!lineEnd.hasProperty(QTextFormat::FontFamilies)) return slim;
    const QFont font = lineEnd.font();
    slim.setFontFamilies(font.families());
    if (font.pixelSize() > 0)
        slim.setProperty(QTextFormat::FontPixelSize, font.pixelSize());
    else
        slim.setFontPointSize(font.pointSizeF());
    slim.setFontWeight(font.weight());
    if (font.italic()) slim.setFontItalic(true);
    return slim;
}

// Sets a block of `box` inside the box's padding, border and margin and marks what the view draws behind it.
// Formats are shared between boxes that look alike, so a thousand boxes add a few formats.
using BoxColors = std::vector<std::pair<TextBox, std::pair<QColor, QColor>>>;

void markBox(QTextBlockFormat& block, const TextBox& box, bool first, bool last, double lineSpacing,
             const TextPalette& palette, BoxColors& looks) {
    auto known =
        std::find_if(looks.begin(), looks.end(), [&](const auto& look) { return look.first == box; });
    if (known == looks.end())
        known = looks.insert(looks.end(), {box,
                                           {palette.color(box.borderColor),
                                            box.background ? palette.color(*box.background) : QColor()}});
    const auto& [borderColor, background] = known->second;
    // Qt lays a one-cell table with collapsed borders out half a pixel wider on a side with a border (and
    // below one with a border above); the blocks keep the text where the cell put it.
    const auto half = [](bool bordered) { return bordered ? 0.5 : 0.0; };
    block.setLeftMargin(block.leftMargin() + box.margin.left + box.border.left + half(box.border.left > 0) +
                        box.padding.left);
    block.setRightMargin(block.rightMargin() + box.margin.right + box.border.right +
                         half(box.border.right > 0) + box.padding.right);
    int place = kBoxInside;
    if (first) {
        // Qt sets the first block of a cell without its space above; so do the boxes.
        place |= kBoxFirst;
        const double above = box.padding.top + box.border.top + half(box.border.top > 0);
        block.setProperty(kBoxAboveProperty, above);
        block.setTopMargin(box.margin.top + above);
    }
    if (last) {
        place |= kBoxLast;
        const double below = block.bottomMargin() + box.padding.bottom + box.border.bottom +
                             half(box.border.bottom > 0 || box.border.top > 0);
        block.setProperty(kBoxBelowProperty, lineSpacing + below);
        block.setBottomMargin(below + box.margin.bottom);
    }
    block.setProperty(kBoxPlaceProperty, place);
    block.setProperty(kBoxOutsetProperty, QVariantList{box.margin.left, box.margin.right, box.border.left,
                                                       box.border.top, box.border.right, box.border.bottom});
    block.setProperty(kBoxBorderColorProperty, borderColor);
    if (background.isValid()) block.setProperty(kBoxBackgroundProperty, background);
}

// An empty block Qt needs around tables, out of sight.
void hide(QTextCursor& cursor) {
    QTextBlockFormat none;
    none.setLineHeight(0, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(none);
    cursor.block().setVisible(false);
}

}  // namespace

std::optional<BlockBox> blockBox(const QTextBlockFormat& format) {
    const int place = format.intProperty(kBoxPlaceProperty);
    if (!(place & kBoxInside)) return std::nullopt;
    const QVariantList outset = format.property(kBoxOutsetProperty).toList();
    if (outset.size() != 6) return std::nullopt;
    BlockBox box;
    box.first = place & kBoxFirst;
    box.last = place & kBoxLast;
    box.above = format.doubleProperty(kBoxAboveProperty);
    box.below = format.doubleProperty(kBoxBelowProperty);
    box.marginLeft = outset.at(0).toDouble();
    box.marginRight = outset.at(1).toDouble();
    box.border = {outset.at(2).toDouble(), outset.at(3).toDouble(), outset.at(4).toDouble(),
                  outset.at(5).toDouble()};
    box.borderColor = format.colorProperty(kBoxBorderColorProperty);
    if (format.hasProperty(kBoxBackgroundProperty))
        box.background = format.colorProperty(kBoxBackgroundProperty);
    return box;
}

std::optional<TableRow> tableRow(const QTextBlockFormat& format) {
    const QVariantList place = format.property(kRowPlaceProperty).toList();
    if (place.size() < 5) return std::nullopt;
    TableRow row;
    row.row = place.at(0).toInt();
    row.rows = place.at(1).toInt();
    row.paddingTop = place.at(2).toDouble();
    row.paddingBottom = place.at(3).toDouble();
    row.basePadding = place.at(4).toDouble();
    for (qsizetype k = 5; k < place.size(); ++k) row.alignments.push_back(TextAlignment(place.at(k).toInt()));
    for (const QVariant& edge : format.property(kRowEdgesProperty).toList())
        row.edges.push_back(edge.toDouble());
    row.cells = format.property(kRowCellsProperty).toList();
    if (row.edges.size() != row.alignments.size() + 1 || row.cells.size() != qsizetype(row.alignments.size()))
        return std::nullopt;
    return row;
}

namespace {

void setTableWidths(QTextTableFormat& format, const ReaderTable& model) {
    format.setWidth(QTextLength(QTextLength::PercentageLength, model.percent()));
    QList<QTextLength> columns;
    for (const double percent : model.columnPercents())
        columns.append(QTextLength(QTextLength::PercentageLength, percent));
    format.setColumnWidthConstraints(columns);
}

}  // namespace

namespace {

// How Qt's layout sizes the percentage columns of a table without border, padding or spacing, in its fixed
// point of 1/64 px, when no column is narrower than its widest word: the table's width is its share of the
// width available less its margins, each rounded as Qt rounds them; each column takes its share of that,
// rounded to whole pixels with each rounding's error carried to the next column.
struct QtTableWidths {
    qint64 parent = 0;  // the width available
    qint64 margins = 0;
    qint64 width = 0;  // the table's, within its margins
    std::vector<qint64> columns;
};

qint64 qtFixed(double value) {
    return qint64(int(value * 64));
}

qint64 qtRounded(qint64 value) {
    return (value + 32) & -64;
}

std::optional<QtTableWidths> qtTableWidths(double available, const QTextTableFormat& format) {
    const QList<QTextLength> shares = format.columnWidthConstraints();
    if (format.border() != 0 || format.padding() != 0 || format.cellSpacing() != 0 || shares.isEmpty() ||
        format.width().type() != QTextLength::PercentageLength)
        return std::nullopt;
    const auto times = [](qint64 a, qint64 b) { return (a * b + 0x20) >> 6; };
    const auto over = [](qint64 a, qint64 b) { return ((a << 6) + (b >> 1)) / b; };
    QtTableWidths widths;
    widths.parent = qtFixed(available);
    widths.margins = qtRounded(qtFixed(format.leftMargin())) + qtRounded(qtFixed(format.rightMargin()));
    widths.width = qtFixed(format.width().rawValue() * (double(widths.parent) / 64) / 100) - widths.margins;
    qint64 total = 0;
    for (const QTextLength& share : shares) {
        if (share.type() != QTextLength::PercentageLength) return std::nullopt;
        total += qtFixed(share.rawValue());
    }
    if (widths.width <= 0 || total <= 0) return std::nullopt;
    const qint64 shared = times(widths.width, total) / 100;
    qint64 error = 0;
    for (const QTextLength& share : shares) {
        const qint64 exact = over(times(shared, qtFixed(share.rawValue())), total);
        widths.columns.push_back(qtRounded(exact - error));
        error = widths.columns.back() - exact;
    }
    return widths;
}

}  // namespace

void applyTableWidths(QTextTable& table, const ReaderTable& model, double available) {
    QTextTableFormat format = table.format();
    setTableWidths(format, model);
    // When the rounded columns add up to more than the table's width, Qt sizes them all over again, laying
    // every cell out once more (a third of the tables of a long answer). A table that fits gets the width
    // its columns add up to instead, with shares that round to the same pixels.
    const std::optional<QtTableWidths> widths =
        model.percent() < 100 ? qtTableWidths(available, format) : std::nullopt;
    const qint64 sum =
        widths ? std::accumulate(widths->columns.begin(), widths->columns.end(), qint64(0)) : 0;
    if (widths && sum > widths->width) {
        QTextTableFormat tight = format;
        // A 256th of a pixel more, so that Qt's truncation keeps the whole pixels.
        tight.setWidth(QTextLength(QTextLength::PercentageLength,
                                   (double(sum + widths->margins) + 0.25) / double(widths->parent) * 100));
        QList<QTextLength> shares;
        for (const qint64 column : widths->columns)
            shares.append(QTextLength(QTextLength::PercentageLength, double(column) / double(sum) * 100));
        tight.setColumnWidthConstraints(shares);
        const std::optional<QtTableWidths> check = qtTableWidths(available, tight);
        if (check && check->columns == widths->columns && check->width == sum) format = tight;
    }
    table.setFormat(format);
}

std::optional<CellLooks> cellLooks(const QTextTableCell& cell) {
    const QTextBlockFormat first = cell.firstCursorPosition().blockFormat();
    if (!first.hasProperty(kCellLooksProperty)) return std::nullopt;
    return cellLooks(first.property(kCellLooksProperty));
}

std::optional<CellLooks> cellLooks(const QVariant& variant) {
    if (!variant.canConvert<QTextFormat>()) return std::nullopt;
    const QTextTableCellFormat looks = variant.value<QTextFormat>().toTableCellFormat();
    if (!looks.isValid()) return std::nullopt;
    CellLooks result;
    result.border = {looks.leftBorder(), looks.topBorder(), looks.rightBorder(), looks.bottomBorder()};
    result.borderColor = looks.leftBorderBrush().color();
    if (looks.hasProperty(QTextFormat::BackgroundBrush)) result.background = looks.background().color();
    return result;
}

namespace {

// Turns each run of row blocks of one table back into a table as the conversion would have made it, its
// cells' text and formats kept, so that the copy's tables are all alike.
void rowsToTables(QTextDocument& document) {
    std::vector<std::pair<int, int>> runs;  // the first and last block numbers of each table's rows
    std::optional<TableRow> previous;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const std::optional<TableRow> row = tableRow(block.blockFormat());
        if (row && previous && row->row > previous->row && row->edges == previous->edges &&
            runs.back().second + 1 == block.blockNumber())
            runs.back().second = block.blockNumber();
        else if (row)
            runs.emplace_back(block.blockNumber(), block.blockNumber());
        previous = row;
    }
    // Last to first, so that the block numbers before stay valid.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const QTextBlock first = document.findBlockByNumber(run->first);
        const QTextBlock last = document.findBlockByNumber(run->second);
        const std::optional<TableRow> looks = tableRow(first.blockFormat());
        const int columns = int(looks->alignments.size());
        const int rows = run->second - run->first + 1;
        // Each row's cells: their text (with its formats) and their looks.
        struct Row {
            std::vector<QTextDocumentFragment> cells;
            QVariantList looks;
            QTextCharFormat lineEnd;
        };
        std::vector<Row> content;
        for (QTextBlock block = first; block.isValid() && block.blockNumber() <= run->second;
             block = block.next()) {
            const std::optional<TableRow> row = tableRow(block.blockFormat());
            Row& cells = content.emplace_back();
            cells.looks = row->cells;
            cells.lineEnd = block.charFormat();
            const QString text = block.text();
            const bool leading = text.startsWith(QLatin1Char('\t')) &&
                                 row->alignments.front() != TextAlignment::left &&
                                 row->alignments.front() != TextAlignment::natural &&
                                 row->alignments.front() != TextAlignment::justified;
            qsizetype start = leading ? 1 : 0;
            while (start <= text.size()) {
                qsizetype end = text.indexOf(QLatin1Char('\t'), start);
                if (end < 0) end = text.size();
                QTextCursor cell(&document);
                cell.setPosition(block.position() + int(start));
                cell.setPosition(block.position() + int(end), QTextCursor::KeepAnchor);
                cells.cells.push_back(cell.selection());
                start = end + 1;
            }
        }
        // The rows go with the line ends around them: a table ends the block before it and begins the one
        // after it, whose format stays its own.
        const QTextBlock after = last.next();
        const QTextBlockFormat afterFormat = after.blockFormat();
        const QTextCharFormat afterLineEnd = after.charFormat();
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        cursor.setPosition(std::max(first.position() - 1, 0));
        cursor.setPosition(after.isValid() ? after.position() : last.position() + last.length() - 1,
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QTextTableFormat format;
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setPadding(0);
        format.setAlignment(Qt::AlignLeft);
        QList<QTextLength> widths;
        const double total = looks->edges.back() - looks->edges.front();
        for (int column = 0; column < columns && total > 0; ++column)
            widths.append(QTextLength(
                QTextLength::PercentageLength,
                (looks->edges[std::size_t(column) + 1] - looks->edges[std::size_t(column)]) / total * 100));
        format.setColumnWidthConstraints(widths);
        format.setProperty(kTableLooksProperty, QVariantList{0, 0, 0, 0, looks->basePadding});
        QTextTable* table = cursor.insertTable(rows, columns, format);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                QTextCursor at = table->cellAt(row, column).firstCursorPosition();
                QTextBlockFormat block;
                block.setAlignment(looks->alignments[std::size_t(column)] == TextAlignment::right
                                       ? Qt::AlignRight | Qt::AlignAbsolute
                                   : looks->alignments[std::size_t(column)] == TextAlignment::center
                                       ? Qt::AlignHCenter
                                       : Qt::AlignLeading);
                const Row& cells = content[std::size_t(row)];
                if (column < cells.looks.size() && cells.looks.at(column).isValid())
                    block.setProperty(kCellLooksProperty, cells.looks.at(column));
                at.setBlockFormat(block);
                at.setBlockCharFormat(cells.lineEnd);
                if (std::size_t(column) < cells.cells.size())
                    at.insertFragment(cells.cells[std::size_t(column)]);
            }
        }
        if (after.isValid()) {
            QTextCursor next = table->lastCursorPosition();
            next.movePosition(QTextCursor::NextBlock);
            next.setBlockFormat(afterFormat);
            next.setBlockCharFormat(afterLineEnd);
        }
        cursor.endEditBlock();
    }
}

}  // namespace

void restoreTableLooks(QTextDocument& document) {
    rowsToTables(document);
    std::vector<QTextFrame*> frames{document.rootFrame()};
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.begin(), children.end());
        auto* table = qobject_cast<QTextTable*>(frame);
        QTextTableFormat format = table ? table->format() : QTextTableFormat();
        const QVariantList outside = format.property(kTableLooksProperty).toList();
        if (outside.size() != 5) continue;
        format.setBorderCollapse(true);
        format.setCellPadding(outside.at(4).toDouble());
        format.setLeftMargin(format.leftMargin() - outside.at(0).toDouble());
        format.setTopMargin(format.topMargin() - outside.at(1).toDouble());
        format.setRightMargin(format.rightMargin() - outside.at(2).toDouble());
        format.setBottomMargin(format.bottomMargin() - outside.at(3).toDouble());
        format.clearProperty(kTableLooksProperty);
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextCharFormat cellFormat = cell.format();
                for (const int property :
                     {QTextFormat::TableCellLeftPadding, QTextFormat::TableCellTopPadding,
                      QTextFormat::TableCellRightPadding, QTextFormat::TableCellBottomPadding})
                    cellFormat.clearProperty(property);
                const QTextFormat looks = cell.firstCursorPosition()
                                              .blockFormat()
                                              .property(kCellLooksProperty)
                                              .value<QTextFormat>();
                if (looks.isValid()) cellFormat.merge(looks);
                // The cell's padding goes back from its blocks' margins to the cell.
                const int end = cell.lastCursorPosition().block().blockNumber();
                for (QTextBlock block = cell.firstCursorPosition().block();
                     block.isValid() && block.blockNumber() <= end; block = block.next()) {
                    QTextBlockFormat blockFormat = block.blockFormat();
                    const QVariantList inset = blockFormat.property(kCellInsetProperty).toList();
                    if (!blockFormat.hasProperty(kCellLooksProperty) && inset.size() != 2) continue;
                    if (inset.size() == 2) {
                        const auto back = [&](QTextFormat::Property margin, double by) {
                            const double value = blockFormat.doubleProperty(margin) - by;
                            if (value == 0)
                                blockFormat.clearProperty(margin);
                            else
                                blockFormat.setProperty(margin, value);
                        };
                        back(QTextFormat::BlockLeftMargin, inset.at(0).toDouble());
                        back(QTextFormat::BlockRightMargin, inset.at(1).toDouble());
                    }
                    blockFormat.clearProperty(kCellInsetProperty);
                    blockFormat.clearProperty(kCellLooksProperty);
                    QTextCursor(block).setBlockFormat(blockFormat);
                }
                cell.setFormat(cellFormat);
            }
        }
        table->setFormat(format);
    }
    cursor.endEditBlock();
}

std::vector<FilledTable> fill(QTextDocument& document, const StyledText& text, const TextPalette& palette,
                              double rowsWithin) {
    document.clear();
    document.setUndoRedoEnabled(false);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(28);
    document.setDefaultTextOption(option);

    const std::vector<Paragraph> all = paragraphs(text);
    FormatCache<TextStyle, QTextCharFormat> charFormats;
    FormatCache<ParagraphStyle, QTextBlockFormat> blockFormats;
    // A run's character format does not depend on its paragraph, nor a paragraph's block format on its
    // box: formats are looked up without them, so that the runs of a thousand boxes share a few formats.
    const auto charFormatOf = [&](const TextStyle& style) -> QTextCharFormat {
        TextStyle runOnly = style;
        runOnly.paragraph.reset();
        return charFormats.get(runOnly, keyOf(runOnly), [&] { return charFormat(runOnly, palette); });
    };
    const auto blockFormatOf = [&](const ParagraphStyle& paragraph) -> QTextBlockFormat {
        ParagraphStyle unboxed = paragraph;
        unboxed.box.reset();
        return blockFormats.get(unboxed, keyOf(unboxed), [&] { return blockFormat(unboxed); });
    };
    // Boxes differ in their place in a table, rarely in their looks (or in those of their table).
    const auto looksOf = [](const TextBox& box) {
        TextBox looks = box;
        looks.table.reset();
        looks.row = looks.column = 0;
        looks.widthPercent = 0;
        return looks;
    };
    std::vector<std::pair<std::pair<TextBox, double>, QTextFormat>> cellFormats;
    const auto cellLooksOf = [&](const TextBox& box, double tablePadding) -> QTextFormat {
        std::pair<TextBox, double> looks{looksOf(box), tablePadding};
        for (const auto& [known, format] : cellFormats)
            if (known == looks) return format;
        cellFormats.emplace_back(looks, cellLooks(looks.first, tablePadding, palette));
        return cellFormats.back().second;
    };
    BoxColors boxLooks;
    std::vector<FilledTable> tables;
    // A cell's format is the character format of its first block's line end: set last, with that one.
    struct Cell {
        QTextTableCell cell;
        std::shared_ptr<TextBox> box;  // none: a cell no paragraph was set in
        // Its first block's line end, which the cell's format holds: set once, with its padding.
        std::optional<QTextCharFormat> lineEnd;
        // The part of its padding left and right that its blocks' margins hold.
        double insetLeft = 0;
        double insetRight = 0;
    };
    struct MadeTable {
        QTextTable* table = nullptr;
        std::shared_ptr<TextBox> box;  // the box it was made from
        int columns = 0;
        // Its cells, row by row, taken once when it is made: asking a table for a cell after its content
        // changes makes Qt rebuild its grid, which in a long table costs its whole size.
        std::vector<Cell> cells;
        // Its margins above and below as its first and last row's cells set them, and the space above
        // the block after it: set with its cells, since setting a table's format makes Qt rebuild its
        // grid.
        std::optional<double> top;
        std::optional<double> bottom;
        double below = 0;
    };
    std::vector<MadeTable> made;
    // Sets a table's cells, padding and margins once its paragraphs are in (see boxTableFormat).
    const auto setCells = [&](MadeTable& table) {
        const int columns = table.columns;
        const int rows = columns > 0 ? int(table.cells.size()) / columns : 0;
        if (rows == 0) return;
        const auto boxAt = [&](int row, int column) -> const TextBox* {
            if (row < 0 || column < 0 || row >= rows || column >= columns) return nullptr;
            return table.cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)].box.get();
        };
        const auto width = [](const TextBox* box, double BoxEdges::*side) {
            return box ? box->border.*side : 0.0;
        };
        // A line between two cells is the wider of their borders; each cell makes room for half of it.
        const auto linesAround = [&](int row, int column) {
            const TextBox* own = boxAt(row, column);
            return BoxEdges{
                std::max(width(own, &BoxEdges::left), width(boxAt(row, column - 1), &BoxEdges::right)),
                std::max(width(own, &BoxEdges::top), width(boxAt(row - 1, column), &BoxEdges::bottom)),
                std::max(width(own, &BoxEdges::right), width(boxAt(row, column + 1), &BoxEdges::left)),
                std::max(width(own, &BoxEdges::bottom), width(boxAt(row + 1, column), &BoxEdges::top))};
        };
        // Outside the cells, half of the widest outer line of each side, to a whole pixel.
        BoxEdges outer;
        for (int row = 0; row < rows; ++row) {
            outer.left = std::max(outer.left, width(boxAt(row, 0), &BoxEdges::left));
            outer.right = std::max(outer.right, width(boxAt(row, columns - 1), &BoxEdges::right));
        }
        for (int column = 0; column < columns; ++column) {
            outer.top = std::max(outer.top, width(boxAt(0, column), &BoxEdges::top));
            outer.bottom = std::max(outer.bottom, width(boxAt(rows - 1, column), &BoxEdges::bottom));
        }
        const auto outside = [](double line) { return std::floor(line / 2 + 0.5); };
        const double basePadding = table.box->padding.top;
        const double tablePadding = basePadding + linesAround(0, 0).top / 2;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                Cell& cell = table.cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
                const BoxEdges padding = cell.box ? cell.box->padding : BoxEdges::all(basePadding);
                const BoxEdges lines = linesAround(row, column);
                // Setting a cell's format costs about as much as writing its text: a cell whose padding
                // is its table's and whose line end sets no font keeps the one it was made with.
                QTextCharFormat format = cell.lineEnd ? slimLineEnd(*cell.lineEnd) : QTextCharFormat();
                const auto pad = [&](QTextFormat::Property property, double value) {
                    if (value != tablePadding) format.setProperty(property, value);
                };
                pad(QTextFormat::TableCellLeftPadding, padding.left - cell.insetLeft + lines.left / 2);
                pad(QTextFormat::TableCellTopPadding, padding.top + lines.top / 2);
                pad(QTextFormat::TableCellRightPadding, padding.right - cell.insetRight + lines.right / 2);
                pad(QTextFormat::TableCellBottomPadding, padding.bottom + lines.bottom / 2);
                if (!format.properties().isEmpty()) cell.cell.setFormat(format);
            }
        }
        QTextTableFormat format = table.table->format();
        if (table.top) format.setTopMargin(*table.top);
        if (table.bottom) format.setBottomMargin(*table.bottom);
        format.setBottomMargin(format.bottomMargin() + table.below);
        format.setCellPadding(tablePadding);
        format.setLeftMargin(format.leftMargin() + outside(outer.left));
        format.setTopMargin(format.topMargin() + outside(outer.top));
        format.setRightMargin(format.rightMargin() + outside(outer.right));
        format.setBottomMargin(format.bottomMargin() + outside(outer.bottom));
        format.setProperty(kTableLooksProperty,
                           QVariantList{outside(outer.left), outside(outer.top), outside(outer.right),
                                        outside(outer.bottom), basePadding});
        table.table->setFormat(format);
    };
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // The cursor's block is empty and waits for a paragraph: the first block, a cell's first block, the
    // block after a table.
    bool freshBlock = true;
    double blockBottom = 0;           // the space below the last block written
    QTextTable* leftTable = nullptr;  // the table just left, while nothing follows it yet
    double tableTop = 0;              // added to the current table's margin above
    std::shared_ptr<TextBox> currentBox;
    QTextTable* currentTable = nullptr;
    Cell* cell = nullptr;  // the current table's cell the paragraphs go into
    // The box each paragraph is set in: a cell's goes into its table, any other box is drawn by the view
    // behind the blocks it holds (see BlockBox).
    std::vector<std::shared_ptr<TextBox>> boxes(all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        const TextStyle* leading = leadingStyle(all[k]);
        if (leading && leading->paragraph) boxes[k] = leading->paragraph->box;
    }
    // The tables set as rows: those whose cells fit on one line, each cell one paragraph without tabs, all
    // cells padded and bordered alike and each column aligned one way.
    struct Rows {
        bool fits = true;
        const TextBox* first = nullptr;
        std::vector<std::optional<TextAlignment>> alignments;
        QVariant edges;
        double paddingLeft = 0;
        double paddingRight = 0;
        double paddingTop = 0;
        double paddingBottom = 0;
        double basePadding = 0;
    };
    std::unordered_map<const ReaderTable*, Rows> rowTables;
    for (std::size_t k = 0; rowsWithin > 0 && k < all.size(); ++k) {
        const TextBox* cellBox = boxes[k] ? boxes[k].get() : nullptr;
        if (!cellBox || !cellBox->table) continue;
        const ReaderTable& model = *cellBox->table;
        auto [at, made] = rowTables.try_emplace(&model);
        Rows& rows = at->second;
        if (made) {
            // Qt widens a table narrower than a tenth of the width in its own way: those stay tables.
            rows.fits = model.fitsOnOneLine(rowsWithin) && model.columnCount() > 0 &&
                        std::accumulate(model.ideal().begin(), model.ideal().end(), 0.0) > rowsWithin / 10;
            rows.first = cellBox;
            rows.alignments.resize(std::size_t(std::max(model.columnCount(), 0)));
        }
        if (!rows.fits) continue;
        const TextStyle* leading = leadingStyle(all[k]);
        const TextAlignment alignment =
            leading && leading->paragraph ? leading->paragraph->alignment : TextAlignment::natural;
        const std::size_t column = std::size_t(cellBox->column);
        const bool tabbed = std::any_of(all[k].pieces.begin(), all[k].pieces.end(), [](const Piece& piece) {
            return piece.text.contains(QLatin1Char('\t'));
        });
        // A cell whose text reads right to left is a block of that direction in a table, its text set from
        // the right: a row is one block, read left to right, so such a table stays a table.
        QString cellText;
        for (const Piece& piece : all[k].pieces) cellText += piece.text;
        if ((k > 0 && boxes[k - 1].get() == cellBox) || tabbed || cellText.isRightToLeft() ||
            cellBox->row < 0 || cellBox->row >= model.rowCount() || column >= rows.alignments.size() ||
            cellBox->padding != rows.first->padding || cellBox->border != rows.first->border ||
            (rows.alignments[column] && *rows.alignments[column] != alignment)) {
            rows.fits = false;
            continue;
        }
        rows.alignments[column] = alignment;
        // Qt sets an empty block right after a table beside it, and counts the space below a table that ends
        // the text its own way: those stay tables.
        if (k + 1 == all.size() ||
            (all[k + 1].pieces.empty() && !(boxes[k + 1] && boxes[k + 1]->table == cellBox->table)))
            rows.fits = false;
    }
    // Where Qt would put the columns and the text of a table set as rows (see setCells).
    const auto placeRows = [&](Rows& rows, ReaderTable& model) {
        const TextBox& box = *rows.first;
        const auto outside = [](double width) { return std::floor(width / 2 + 0.5); };
        rows.basePadding = box.padding.top;
        rows.paddingLeft = box.padding.left + std::max(box.border.left, box.border.right) / 2;
        rows.paddingRight = box.padding.right + std::max(box.border.left, box.border.right) / 2;
        rows.paddingTop = box.padding.top + std::max(box.border.top, box.border.bottom) / 2;
        rows.paddingBottom = box.padding.bottom + std::max(box.border.top, box.border.bottom) / 2;
        model.apply(rowsWithin);
        QTextTableFormat format = boxTableFormat(box);
        format.setLeftMargin(box.margin.left + outside(box.border.left));
        format.setRightMargin(box.margin.right + outside(box.border.right));
        setTableWidths(format, model);
        std::vector<double> edges{std::floor(format.leftMargin() + 0.5)};
        if (const std::optional<QtTableWidths> widths = qtTableWidths(rowsWithin, format)) {
            for (const qint64 column : widths->columns) edges.push_back(edges.back() + double(column) / 64);
        } else {
            for (const double width : model.widths()) edges.push_back(edges.back() + width);
        }
        QVariantList list;
        for (const double edge : edges) list.append(edge);
        rows.edges = list;
    };
    double previousBottom = 0;       // the space below the last block
    std::optional<double> boxBelow;  // the space below the box that just ended
    // The last row of the table set as rows just before, while nothing follows it yet, and its space below.
    QTextBlock rowsEnded;
    double rowsEndedBelow = 0;
    const TextBox* rowAt = nullptr;  // the first cell of the row block being written
    int rowColumn = 0;               // the column the row block's text has reached
    for (std::size_t k = 0; k < all.size(); ++k) {
        const Paragraph& paragraph = all[k];
        const TextStyle* leading = leadingStyle(paragraph);
        const auto rowsOf = [&]() -> Rows* {
            if (!boxes[k] || !boxes[k]->table) return nullptr;
            const auto found = rowTables.find(boxes[k]->table.get());
            return found != rowTables.end() && found->second.fits ? &found->second : nullptr;
        };
        if (Rows* rows = rowsOf()) {
            const TextBox& cellBox = *boxes[k];
            ReaderTable& model = *cellBox.table;
            const bool newTable = !rowAt || rowAt->table != cellBox.table;
            const bool newRow = newTable || rowAt->row != cellBox.row;
            if (currentTable) {
                leftTable = currentTable;
                cursor = currentTable->lastCursorPosition();
                cursor.movePosition(QTextCursor::NextBlock);
                currentTable = nullptr;
                freshBlock = true;
            }
            currentBox = nullptr;
            cell = nullptr;
            double above = 0;
            if (newTable) {
                placeRows(*rows, model);
                // Qt sets the document's first block, and one right after a table, without its space
                // above: a hidden block goes first. A block's space below goes into the table's above.
                tableTop = 0;
                if (freshBlock) {
                    hide(cursor);
                    freshBlock = false;
                } else {
                    tableTop = blockBottom;
                }
                leftTable = nullptr;
                rowsEnded = QTextBlock();
                above = rows->first->margin.top + tableTop + std::floor(rows->first->border.top / 2 + 0.5);
            }
            const QTextCharFormat lineEnd = leading ? charFormatOf(*leading) : QTextCharFormat();
            if (newRow) {
                rowAt = &cellBox;
                const int columns = model.columnCount();
                const bool lastRow = cellBox.row + 1 == model.rowCount();
                QTextBlockFormat block;
                if (leading && leading->paragraph) block = blockFormatOf(*leading->paragraph);
                block.clearProperty(QTextFormat::BlockAlignment);
                block.setLayoutDirection(Qt::LeftToRight);
                block.setTopMargin(above + rows->paddingTop + (newTable ? 0 : rows->paddingBottom));
                block.setBottomMargin(0);
                const QVariantList edges = rows->edges.toList();
                const auto edge = [&](int column) { return edges.at(column).toDouble(); };
                const auto alignmentOf = [&](int column) {
                    return rows->alignments[std::size_t(column)].value_or(TextAlignment::natural);
                };
                const auto leftAligned = [&](int column) {
                    const TextAlignment alignment = alignmentOf(column);
                    return alignment != TextAlignment::center && alignment != TextAlignment::right;
                };
                // Tab stops are measured from the block's left margin.
                const double origin = edge(0) + (leftAligned(0) ? rows->paddingLeft : 0);
                block.setLeftMargin(origin);
                QList<QTextOption::Tab> tabs;
                for (int column = leftAligned(0) ? 1 : 0; column < columns; ++column) {
                    const double left = edge(column) + rows->paddingLeft;
                    const double right = edge(column + 1) - rows->paddingRight;
                    const TextAlignment alignment = alignmentOf(column);
                    const double at = alignment == TextAlignment::right    ? right
                                      : alignment == TextAlignment::center ? (left + right) / 2
                                                                           : left;
                    tabs.append(QTextOption::Tab(at - origin, qtTabType(alignment)));
                }
                block.setTabPositions(tabs);
                QVariantList place{cellBox.row, model.rowCount(), rows->paddingTop, rows->paddingBottom,
                                   rows->basePadding};
                for (int column = 0; column < columns; ++column) place.append(int(alignmentOf(column)));
                block.setProperty(kRowPlaceProperty, place);
                block.setProperty(kRowEdgesProperty, rows->edges);
                // The row's cells' looks, from the paragraphs that follow.
                QVariantList looks;
                for (int column = 0; column < columns; ++column) looks.append(QVariant());
                for (std::size_t j = k; j < all.size() && boxes[j] && boxes[j]->table == cellBox.table &&
                                        boxes[j]->row == cellBox.row;
                     ++j)
                    looks[qsizetype(boxes[j]->column)] = cellLooksOf(*boxes[j], rows->basePadding);
                block.setProperty(kRowCellsProperty, looks);
                if (lastRow)
                    block.setBottomMargin(rows->paddingBottom + cellBox.margin.bottom +
                                          std::floor(rows->first->border.bottom / 2 + 0.5));
                if (freshBlock) {
                    cursor.block().setVisible(true);
                    cursor.setBlockFormat(block);
                    cursor.setBlockCharFormat(lineEnd);
                } else {
                    cursor.insertBlock(block, lineEnd);
                }
                if (newTable) tables.push_back({cellBox.table, nullptr, cursor.block()});
                freshBlock = false;
                blockBottom = block.bottomMargin();
                if (lastRow) {
                    rowsEnded = cursor.block();
                    rowsEndedBelow = block.bottomMargin();
                }
                rowColumn = leftAligned(0) ? 0 : -1;
            }
            if (cellBox.column > rowColumn)
                cursor.insertText(QString(cellBox.column - rowColumn, QLatin1Char('\t')), lineEnd);
            rowColumn = std::max(rowColumn, cellBox.column);
            for (const Piece& piece : paragraph.pieces)
                cursor.insertText(piece.text, charFormatOf(*piece.style));
            previousBottom = blockBottom;
            boxBelow.reset();
            continue;
        }
        rowAt = nullptr;
        const std::shared_ptr<TextBox> box = boxes[k] && boxes[k]->table ? boxes[k] : nullptr;
        const TextBox* drawn = boxes[k] && !boxes[k]->table ? boxes[k].get() : nullptr;
        if (box != currentBox) {
            const bool sameTable =
                currentTable && box && currentBox && box->table && box->table == currentBox->table;
            if (currentTable && !sameTable) {
                leftTable = currentTable;
                cursor = currentTable->lastCursorPosition();
                cursor.movePosition(QTextCursor::NextBlock);
                currentTable = nullptr;
                freshBlock = true;
            }
            if (box) {
                if (!currentTable) {
                    // Qt keeps a block before a table and between two tables; with nothing of ours in it, it
                    // takes no room. Qt lets a table's margin and a neighbouring block's overlap, so the
                    // block's space below is added to the table's margin above.
                    tableTop = 0;
                    leftTable = nullptr;
                    if (freshBlock) {
                        hide(cursor);
                    } else {
                        tableTop = blockBottom;
                    }
                    const int rows = box->table ? box->table->rowCount() : 1;
                    const int columns = box->table ? box->table->columnCount() : 1;
                    QTextTableFormat format = boxTableFormat(*box);
                    format.setTopMargin(format.topMargin() + tableTop);
                    if (box->table) setTableWidths(format, *box->table);
                    currentTable = cursor.insertTable(std::max(rows, 1), std::max(columns, 1), format);
                    MadeTable& table = made.emplace_back();
                    table.table = currentTable;
                    table.box = box;
                    table.columns = currentTable->columns();
                    for (int row = 0; row < currentTable->rows(); ++row)
                        for (int column = 0; column < table.columns; ++column)
                            table.cells.push_back({currentTable->cellAt(row, column), nullptr, std::nullopt});
                    if (box->table) tables.push_back({box->table, currentTable, QTextBlock()});
                }
                // Only the first and the last row's cells change the table's margins.
                if (box->table && box->row == 0) made.back().top = box->margin.top + tableTop;
                if (box->table && box->row + 1 == box->table->rowCount())
                    made.back().bottom = box->margin.bottom;
                const int row = box->table ? box->row : 0;
                const int column = box->table ? box->column : 0;
                MadeTable& table = made.back();
                const std::size_t at = std::size_t(row) * std::size_t(table.columns) + std::size_t(column);
                cell = nullptr;
                if (row >= 0 && column >= 0 && column < table.columns && at < table.cells.size()) {
                    cell = &table.cells[at];
                    cell->box = box;
                    cursor = cell->cell.firstCursorPosition();
                }
                freshBlock = true;
            }
            currentBox = box;
        }
        QTextBlockFormat block;
        if (leading && leading->paragraph) block = blockFormatOf(*leading->paragraph);
        // Qt reads a block's tab stops on every layout of it; a code line has a hundred, and most lines
        // have no tab to place.
        if (block.hasProperty(QTextFormat::TabPositions) &&
            std::none_of(paragraph.pieces.begin(), paragraph.pieces.end(),
                         [](const Piece& piece) { return piece.text.contains(QLatin1Char('\t')); }))
            block.clearProperty(QTextFormat::TabPositions);
        if (k == 0) block.setTopMargin(0);
        if (k + 1 == all.size()) block.setBottomMargin(0);
        if (box && cell && cell->box == box) {
            // A cell's padding beyond its table's, left and right, goes to its blocks' margins; its looks
            // go with its first block.
            const double basePadding = made.back().box->padding.top;
            cell->insetLeft = std::max(0.0, box->padding.left - basePadding);
            cell->insetRight = std::max(0.0, box->padding.right - basePadding);
            if (cell->insetLeft > 0 || cell->insetRight > 0) {
                block.setLeftMargin(block.leftMargin() + cell->insetLeft);
                block.setRightMargin(block.rightMargin() + cell->insetRight);
                block.setProperty(kCellInsetProperty, QVariantList{cell->insetLeft, cell->insetRight});
            }
            if (freshBlock) block.setProperty(kCellLooksProperty, cellLooksOf(*box, basePadding));
        }
        if (!box) {
            const bool first = drawn && (k == 0 || boxes[k - 1].get() != drawn);
            const bool last = drawn && (k + 1 == all.size() || boxes[k + 1].get() != drawn);
            const bool afterTable = k > 0 && boxes[k - 1] && boxes[k - 1]->table;
            const bool beforeTable = k + 1 < all.size() && boxes[k + 1] && boxes[k + 1]->table;
            const double lineSpacing = leading && leading->paragraph ? leading->paragraph->lineSpacing : 0;
            if (drawn) markBox(block, *drawn, first, last, lineSpacing, palette, boxLooks);
            // Qt overlaps a block's space above with the space below the block before; a box's margins add
            // to both, as its table's did.
            if (first && !afterTable)
                block.setTopMargin(block.topMargin() + previousBottom);
            else if (!drawn && boxBelow)
                block.setTopMargin(block.topMargin() + *boxBelow);
            if (!drawn && boxBelow && paragraph.pieces.empty()) {
                if (beforeTable) {
                    // Between two tables an empty block kept its height. A background keeps Qt from laying
                    // an empty block before a table out without it; Qt then counts its line spacing twice.
                    block.setLineHeight(lineSpacing / 2, QTextBlockFormat::LineDistanceHeight);
                    block.setBackground(Qt::NoBrush);
                } else {
                    // An empty block right after a table took no room (Qt set it beside the table).
                    block.setLineHeight(0, QTextBlockFormat::FixedHeight);
                }
            }
            boxBelow = last ? std::optional(block.bottomMargin()) : std::nullopt;
            previousBottom = block.bottomMargin();
        } else {
            boxBelow.reset();
        }
        if (rowsEnded.isValid()) {
            // Qt overlaps the space below the last row and the space above what follows; the rows' table
            // took both.
            if (!box) {
                QTextBlockFormat last = rowsEnded.blockFormat();
                last.setBottomMargin(rowsEndedBelow + block.topMargin());
                QTextCursor(rowsEnded).setBlockFormat(last);
            }
            rowsEnded = QTextBlock();
        }
        const QTextCharFormat lineEnd = leading ? charFormatOf(*leading) : QTextCharFormat();
        if (freshBlock && drawn) {
            // Qt sets the document's first block, and one right after a table, without its space above,
            // which holds the box's margin: a hidden block goes first.
            hide(cursor);
            freshBlock = false;
            leftTable = nullptr;
        }
        if (freshBlock) {
            if (!currentTable && leftTable) {
                // Qt sets a block that follows a table without the block's space above: the table's
                // margin below takes it.
                made.back().below += block.topMargin();
                leftTable = nullptr;
            }
            cursor.block().setVisible(true);
            cursor.setBlockFormat(block);
            // A cell's first line end becomes its format, set with its looks at the end; only an empty
            // line takes its height from the line end's font.
            if (box && cell && cell->box == box)
                cell->lineEnd = paragraph.pieces.empty() ? lineEnd : QTextCharFormat();
            else
                cursor.setBlockCharFormat(lineEnd);
        } else {
            cursor.insertBlock(block, lineEnd);
        }
        freshBlock = false;
        blockBottom = block.bottomMargin();
        qsizetype unbroken = 0;
        for (const Piece& piece : paragraph.pieces)
            cursor.insertText(withBreakOpportunities(piece.text, unbroken), charFormatOf(*piece.style));
    }
    if (boxBelow) {
        // Qt leaves the last block's space below out of the document's height, which holds the margin of
        // a box that ends the text: an empty block of no height takes it.
        QTextBlockFormat spacer;
        spacer.setLineHeight(0, QTextBlockFormat::FixedHeight);
        spacer.setTopMargin(*boxBelow);
        cursor.insertBlock(spacer, cursor.block().charFormat());
    }
    if (currentTable) {
        // Nothing follows the last table: the block after it takes no room.
        cursor = currentTable->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        hide(cursor);
    }
    for (MadeTable& table : made) setCells(table);
    cursor.endEditBlock();
    return tables;
}

}  // namespace StyledTextDocument

}  // namespace quenmar
