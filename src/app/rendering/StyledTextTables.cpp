// Reader tables set as Qt tables, and their widths.
//
// A reader table is laid out without Qt's borders: collapsed borders made Qt weigh every cell edge against
// its neighbours' at each look at a cell while it lays a table out, about a third of a long answer's layout.
// Each cell's padding takes the half of each border line that Qt gave it, and the table's margins the half
// of its outer lines that Qt set outside the cells, so that text, cells and table sit where the collapsed
// borders put them; the view paints the lines and the cells' backgrounds (kCellLooksProperty). Qt copies a
// cell's whole format on every look at the cell (several times per cell and edge), and a cell takes the
// table's padding where it sets none: the padding lives on the table, set from its first cell, and each
// cell carries only what differs.

#include "app/rendering/ReaderTable.h"
#include "app/rendering/StyledTextFill.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quenmar::StyledTextDocument {

namespace {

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

qint64 qtFixed(double value) {
    return qint64(int(value * 64));
}

qint64 qtRounded(qint64 value) {
    return (value + 32) & -64;
}

qint64 qtTimes(qint64 a, qint64 b) {
    return (a * b + 0x20) >> 6;
}

qint64 qtOver(qint64 a, qint64 b) {
    return ((a << 6) + (b >> 1)) / b;
}

double borderWidth(const TextBox* box, double BoxEdges::*side) {
    return box ? box->border.*side : 0.0;
}

// A line between two cells is the wider of their borders; each cell makes room for half of it.
BoxEdges linesAround(const MadeTable& table, int row, int column) {
    const TextBox* own = table.boxAt(row, column);
    return BoxEdges{std::max(borderWidth(own, &BoxEdges::left),
                             borderWidth(table.boxAt(row, column - 1), &BoxEdges::right)),
                    std::max(borderWidth(own, &BoxEdges::top),
                             borderWidth(table.boxAt(row - 1, column), &BoxEdges::bottom)),
                    std::max(borderWidth(own, &BoxEdges::right),
                             borderWidth(table.boxAt(row, column + 1), &BoxEdges::left)),
                    std::max(borderWidth(own, &BoxEdges::bottom),
                             borderWidth(table.boxAt(row + 1, column), &BoxEdges::top))};
}

// The widest outer line of each side.
BoxEdges outerLines(const MadeTable& table) {
    const int rows = table.rows();
    BoxEdges outer;
    for (int row = 0; row < rows; ++row) {
        outer.left = std::max(outer.left, borderWidth(table.boxAt(row, 0), &BoxEdges::left));
        outer.right =
            std::max(outer.right, borderWidth(table.boxAt(row, table.columns - 1), &BoxEdges::right));
    }
    for (int column = 0; column < table.columns; ++column) {
        outer.top = std::max(outer.top, borderWidth(table.boxAt(0, column), &BoxEdges::top));
        outer.bottom = std::max(outer.bottom, borderWidth(table.boxAt(rows - 1, column), &BoxEdges::bottom));
    }
    return outer;
}

// Setting a cell's format costs about as much as writing its text: a cell whose padding is its table's and
// whose line end sets no font keeps the one it was made with.
void padCell(Cell& cell, const BoxEdges& lines, double basePadding, double tablePadding) {
    const BoxEdges padding = cell.box ? cell.box->padding : BoxEdges::all(basePadding);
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

// The table's padding, and its margins with room outside the cells for half of its outer lines.
void setTableFormat(const MadeTable& table, double basePadding, double tablePadding) {
    const BoxEdges outer = outerLines(table);
    QTextTableFormat format = table.table->format();
    if (table.top) format.setTopMargin(*table.top);
    if (table.bottom) format.setBottomMargin(*table.bottom);
    format.setBottomMargin(format.bottomMargin() + table.below);
    format.setCellPadding(tablePadding);
    format.setLeftMargin(format.leftMargin() + outsideCells(outer.left));
    format.setTopMargin(format.topMargin() + outsideCells(outer.top));
    format.setRightMargin(format.rightMargin() + outsideCells(outer.right));
    format.setBottomMargin(format.bottomMargin() + outsideCells(outer.bottom));
    format.setProperty(kTableLooksProperty,
                       QVariantList{outsideCells(outer.left), outsideCells(outer.top),
                                    outsideCells(outer.right), outsideCells(outer.bottom), basePadding});
    table.table->setFormat(format);
}

}  // namespace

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

void setTableWidths(QTextTableFormat& format, const ReaderTable& model) {
    format.setWidth(QTextLength(QTextLength::PercentageLength, model.percent()));
    QList<QTextLength> columns;
    for (const double percent : model.columnPercents())
        columns.append(QTextLength(QTextLength::PercentageLength, percent));
    format.setColumnWidthConstraints(columns);
}

double outsideCells(double line) {
    return std::floor(line / 2 + 0.5);
}

std::optional<QtTableWidths> qtTableWidths(double available, const QTextTableFormat& format) {
    const QList<QTextLength> shares = format.columnWidthConstraints();
    if (format.border() != 0 || format.padding() != 0 || format.cellSpacing() != 0 || shares.isEmpty() ||
        format.width().type() != QTextLength::PercentageLength)
        return std::nullopt;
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
    const qint64 shared = qtTimes(widths.width, total) / 100;
    qint64 error = 0;
    for (const QTextLength& share : shares) {
        const qint64 exact = qtOver(qtTimes(shared, qtFixed(share.rawValue())), total);
        widths.columns.push_back(qtRounded(exact - error));
        error = widths.columns.back() - exact;
    }
    return widths;
}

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

Cell* MadeTable::cellAt(int row, int column) {
    if (row < 0 || column < 0 || row >= rows() || column >= columns) return nullptr;
    return &cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
}

const TextBox* MadeTable::boxAt(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows() || column >= columns) return nullptr;
    return cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)].box.get();
}

void finishTable(MadeTable& table) {
    const int rows = table.rows();
    if (rows == 0) return;
    const double basePadding = table.box->padding.top;
    const double tablePadding = basePadding + linesAround(table, 0, 0).top / 2;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < table.columns; ++column)
            padCell(*table.cellAt(row, column), linesAround(table, row, column), basePadding, tablePadding);
    setTableFormat(table, basePadding, tablePadding);
}

void Filler::leaveTable() {
    leftTable_ = currentTable_;
    cursor_ = currentTable_->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    currentTable_ = nullptr;
    freshBlock_ = true;
}

// Qt keeps a block before a table and between two tables; with nothing of ours in it, it takes no room,
// hidden. Qt lets a table's margin and a neighbouring block's overlap: answers the block's space below, which
// the table adds to its margin above.
double Filler::openTable() {
    leftTable_ = nullptr;
    if (!freshBlock_) return blockBottom_;
    hideBlock();
    freshBlock_ = false;
    return 0;
}

// Moves the cursor into the cell of `box`, a table's box, making its table first; none: out of the table.
void Filler::enterBox(const std::shared_ptr<TextBox>& box) {
    const bool sameTable = currentTable_ && box && currentBox_ && box->table == currentBox_->table;
    if (currentTable_ && !sameTable) leaveTable();
    if (box) {
        if (!currentTable_) startTable(box);
        enterCell(box);
    }
    currentBox_ = box;
}

void Filler::startTable(const std::shared_ptr<TextBox>& box) {
    tableTop_ = openTable();
    const ReaderTable& model = *box->table;
    QTextTableFormat format = boxTableFormat(*box);
    format.setTopMargin(format.topMargin() + tableTop_);
    setTableWidths(format, model);
    currentTable_ =
        cursor_.insertTable(std::max(model.rowCount(), 1), std::max(model.columnCount(), 1), format);
    MadeTable& table = made_.emplace_back();
    table.table = currentTable_;
    table.box = box;
    table.columns = currentTable_->columns();
    for (int row = 0; row < currentTable_->rows(); ++row)
        for (int column = 0; column < table.columns; ++column)
            table.cells.push_back({currentTable_->cellAt(row, column), nullptr, std::nullopt});
    tables_.push_back({box->table, currentTable_, QTextBlock()});
}

void Filler::enterCell(const std::shared_ptr<TextBox>& box) {
    MadeTable& table = made_.back();
    // Only the first and the last row's cells change the table's margins.
    if (box->row == 0) table.top = box->margin.top + tableTop_;
    if (box->row + 1 == box->table->rowCount()) table.bottom = box->margin.bottom;
    cell_ = table.cellAt(box->row, box->column);
    if (cell_) {
        cell_->box = box;
        cursor_ = cell_->cell.firstCursorPosition();
    }
    freshBlock_ = true;
}

// A cell's padding beyond its table's, left and right, goes to its blocks' margins; its looks go with its
// first block.
void Filler::setCellInsets(QTextBlockFormat& block, const TextBox& box) {
    const double basePadding = made_.back().box->padding.top;
    cell_->insetLeft = std::max(0.0, box.padding.left - basePadding);
    cell_->insetRight = std::max(0.0, box.padding.right - basePadding);
    if (cell_->insetLeft > 0 || cell_->insetRight > 0) {
        block.setLeftMargin(block.leftMargin() + cell_->insetLeft);
        block.setRightMargin(block.rightMargin() + cell_->insetRight);
        block.setProperty(kCellInsetProperty, QVariantList{cell_->insetLeft, cell_->insetRight});
    }
    if (freshBlock_) block.setProperty(kCellLooksProperty, formats_.cellLooks(box, basePadding));
}

}  // namespace quenmar::StyledTextDocument
