#pragma once

// The adapter from styled text to Qt's text document, which wraps, selects, copies, hit-tests links and
// lays out what views show. Colours are resolved here, for one palette: views convert again when their
// palette or the accent changes.
//
// AppKit-like paragraph styles map onto block formats: line spacing is added line distance, the head
// indent is the left margin with the first line's indent relative to it, and a default tab interval
// becomes explicit tab positions (a Qt block has none of its own). A run's baseline offset in pixels
// becomes Qt's percentage of the font's height; its flags are kept in a property of its format.

#include "app/rendering/StyledText.h"

#include <QColor>
#include <QPalette>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <memory>
#include <optional>
#include <vector>

class QTextDocument;
class QTextTable;
class QTextTableCell;

namespace quenmar {

class AnswerAccent;

// The colours of the roles for one palette.
class TextPalette {
public:
    explicit TextPalette(const QPalette& palette);
    TextPalette(const QPalette& palette, const AnswerAccent& accent);

    QColor color(const TextColor& color) const;
    QColor color(TextColorRole role) const { return color(TextColor(role)); }

private:
    QPalette palette_;
    const AnswerAccent& accent_;
};

namespace StyledTextDocument {

// The char-format property holding a run's RunFlags, as an int (QTextFormat::intProperty reads only ints).
inline constexpr int kRunFlagsProperty = QTextFormat::UserProperty + 1;
// An invisible break opportunity; the conversion puts one into words too long to lay out quickly, and the
// reader's view into table cells too narrow for their words. Views leave it out of copies.
inline constexpr QChar kBreakOpportunity(0x200B);
// A box outside a table (code, a callout, a quote, a rule) is not a table: its paragraphs are ordinary blocks
// set inside its margin, border and padding, and these block properties tell the view what to draw behind
// them. Where a block sits in its box: kBoxInside, with kBoxFirst and kBoxLast at the box's ends.
inline constexpr int kBoxPlaceProperty = QTextFormat::UserProperty + 2;
inline constexpr int kBoxInside = 1;
inline constexpr int kBoxFirst = 2;
inline constexpr int kBoxLast = 4;
// The first block: from the top of its first line up to the box's outer edge (its own space above, the
// padding and the border).
inline constexpr int kBoxAboveProperty = QTextFormat::UserProperty + 3;
// The last block: from the bottom of its rectangle down to the box's outer edge.
inline constexpr int kBoxBelowProperty = QTextFormat::UserProperty + 4;
// The box's margin left and right, then its border's widths left, top, right and bottom.
inline constexpr int kBoxOutsetProperty = QTextFormat::UserProperty + 5;
inline constexpr int kBoxBorderColorProperty = QTextFormat::UserProperty + 6;
inline constexpr int kBoxBackgroundProperty = QTextFormat::UserProperty + 7;  // none: no background
// Reader tables are laid out without Qt's borders (see StyledTextTables.cpp): the block format of a
// cell's first block holds, in this property, the cell's looks as a QTextTableCellFormat (its borders,
// their brush, its background and its own padding), which the view paints and copies restore.
inline constexpr int kCellLooksProperty = QTextFormat::UserProperty + 8;
// A table's format: the room left outside its cells for its outer lines (left, top, right, bottom) and its
// cells' own padding.
inline constexpr int kTableLooksProperty = QTextFormat::UserProperty + 9;
// A reader cell's blocks: the part of the cell's padding left and right that their margins hold (a list of
// two numbers), so that a cell whose padding is the table's needs no format of its own.
inline constexpr int kCellInsetProperty = QTextFormat::UserProperty + 10;
// A reader table whose every cell fits its column on one line is set as one block per row, its cells
// separated by tabs whose stops hold the columns' alignments (laying a Qt table out costs twice its cells);
// the view paints its grid. Each row's block carries, in these properties: its place (its row, the table's
// rows, the cells' padding above and below its text, the table's padding, and each column's alignment), the
// edges of the columns from the frame's left (one more than the columns) and each cell's looks as a
// QTextTableCellFormat (an invalid variant for a cell without).
inline constexpr int kRowPlaceProperty = QTextFormat::UserProperty + 11;
inline constexpr int kRowEdgesProperty = QTextFormat::UserProperty + 12;
inline constexpr int kRowCellsProperty = QTextFormat::UserProperty + 13;
// Tab stops made from a default tab interval reach this far.
inline constexpr double kDefaultTabReach = 3000;

QTextCharFormat charFormat(const TextStyle& style, const TextPalette& palette);
QTextBlockFormat blockFormat(const ParagraphStyle& paragraph);

// What a block's box properties say.
struct BlockBox {
    bool first = false;
    bool last = false;
    double above = 0;  // on the first block
    double below = 0;  // on the last block
    double marginLeft = 0;
    double marginRight = 0;
    BoxEdges border;
    QColor borderColor;
    std::optional<QColor> background;
};
// None: the block is in no drawn box.
std::optional<BlockBox> blockBox(const QTextBlockFormat& format);

// A reader table and the document table made for it, or the first of the blocks of its rows.
struct FilledTable {
    std::shared_ptr<ReaderTable> model;
    QTextTable* table = nullptr;  // none: set as rows
    QTextBlock firstRow;
};

// What a row block's properties say: none for a block that is no table row.
struct TableRow {
    int row = 0;
    int rows = 0;
    double paddingTop = 0;
    double paddingBottom = 0;
    double basePadding = 0;  // the table's own, which its copies take
    std::vector<TextAlignment> alignments;
    std::vector<double> edges;
    QVariantList cells;
};
std::optional<TableRow> tableRow(const QTextBlockFormat& format);

// Replaces the content of `document` with `text`. The first paragraph's space above and the last one's
// space below are left out: whatever holds the text sets the space around it.
//
// Paragraphs in a box become blocks indented by the box's margin, border and padding, with the box
// properties above (laying out a thousand one-cell tables cost most of a long answer's time); the box's
// margins add to the spacing of the blocks around it. Paragraphs in the cells of a reader table go into a
// table of its rows and columns, whose widths its last fitting gives. An empty
// paragraph's line end gives its block's character format, so that it keeps its height. Answers
// the reader tables in the order they appear.
// Tables whose cells fit on one line at `rowsWithin` pixels (the width of the text) are set as rows; none
// when it is 0.
std::vector<FilledTable> fill(QTextDocument& document, const StyledText& text, const TextPalette& palette,
                              double rowsWithin = 0);

// Sets the width and column widths of `table` from the model's last fitting, nothing else, for a text laid
// out `available` pixels wide.
void applyTableWidths(QTextTable& table, const ReaderTable& model, double available);

// What a cell's looks property says: none for a cell without looks.
struct CellLooks {
    BoxEdges border;
    QColor borderColor;
    std::optional<QColor> background;
};
std::optional<CellLooks> cellLooks(const QTextTableCell& cell);
// The same from a row block's cell (see kRowCellsProperty).
std::optional<CellLooks> cellLooks(const QVariant& looks);

// Gives the reader tables of `document` (a copy of a filled document's text) Qt's collapsed borders, their
// backgrounds and padding back, as rich copies carry them; tables set as rows become tables again.
void restoreTableLooks(QTextDocument& document);

}  // namespace StyledTextDocument

}  // namespace quenmar
