// Reader tables set as rows: Qt lays every cell of a table out twice (once unbounded, to size the columns),
// so a table whose every cell fits its column on one line is set as one block per row, its cells separated
// by tabs whose stops stand where the table put each cell's text; the view paints its grid.

#include "app/rendering/ReaderTable.h"
#include "app/rendering/StyledTextFill.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quenmar::StyledTextDocument {

namespace {

// Qt widens a table narrower than a tenth of the width in its own way: those stay tables.
TableAsRows rowsCandidate(const TextBox& first, double within) {
    const ReaderTable& model = *first.table;
    TableAsRows rows;
    rows.fits = model.fitsOnOneLine(within) && model.columnCount() > 0 &&
                std::accumulate(model.ideal().begin(), model.ideal().end(), 0.0) > within / 10;
    rows.first = &first;
    rows.alignments.resize(std::size_t(std::max(model.columnCount(), 0)));
    return rows;
}

// Whether the cell of paragraph `k` lets its table stay set as rows; takes its column's alignment.
bool takesCell(TableAsRows& rows, const std::vector<Paragraph>& all,
               const std::vector<std::shared_ptr<TextBox>>& boxes, std::size_t k) {
    const TextBox& cellBox = *boxes[k];
    const TextStyle* leading = leadingStyle(all[k]);
    const TextAlignment alignment =
        leading && leading->paragraph ? leading->paragraph->alignment : TextAlignment::natural;
    const std::size_t column = std::size_t(cellBox.column);
    // A cell whose text reads right to left is a block of that direction in a table, its text set from the
    // right: a row is one block, read left to right, so such a table stays a table.
    QString cellText;
    for (const Piece& piece : all[k].pieces) cellText += piece.text;
    if ((k > 0 && boxes[k - 1].get() == &cellBox) || hasTab(all[k]) || cellText.isRightToLeft() ||
        cellBox.row < 0 || cellBox.row >= cellBox.table->rowCount() || column >= rows.alignments.size() ||
        cellBox.padding != rows.first->padding || cellBox.border != rows.first->border ||
        (rows.alignments[column] && *rows.alignments[column] != alignment))
        return false;
    rows.alignments[column] = alignment;
    // Qt sets an empty block right after a table beside it, and counts the space below a table that ends the
    // text its own way: those stay tables.
    return k + 1 < all.size() &&
           !(all[k + 1].pieces.empty() && !(boxes[k + 1] && boxes[k + 1]->table == cellBox.table));
}

// Where Qt would put the columns and the text of the table (see finishTable).
void placeRows(TableAsRows& rows, ReaderTable& model, double within) {
    const TextBox& box = *rows.first;
    rows.basePadding = box.padding.top;
    rows.paddingLeft = box.padding.left + std::max(box.border.left, box.border.right) / 2;
    rows.paddingRight = box.padding.right + std::max(box.border.left, box.border.right) / 2;
    rows.paddingTop = box.padding.top + std::max(box.border.top, box.border.bottom) / 2;
    rows.paddingBottom = box.padding.bottom + std::max(box.border.top, box.border.bottom) / 2;
    model.apply(within);
    QTextTableFormat format = boxTableFormat(box);
    format.setLeftMargin(box.margin.left + outsideCells(box.border.left));
    format.setRightMargin(box.margin.right + outsideCells(box.border.right));
    setTableWidths(format, model);
    std::vector<double> edges{std::floor(format.leftMargin() + 0.5)};
    if (const std::optional<QtTableWidths> widths = qtTableWidths(within, format)) {
        for (const qint64 column : widths->columns) edges.push_back(edges.back() + double(column) / 64);
    } else {
        for (const double width : model.widths()) edges.push_back(edges.back() + width);
    }
    QVariantList list;
    for (const double edge : edges) list.append(edge);
    rows.edges = list;
}

// A row block's left margin and tab stops, one per cell where its text starts (measured from the margin).
void setRowTabs(QTextBlockFormat& block, const TableAsRows& rows, int columns) {
    const QVariantList edges = rows.edges.toList();
    const double origin = edges.at(0).toDouble() + (rows.leftAligned(0) ? rows.paddingLeft : 0);
    block.setLeftMargin(origin);
    QList<QTextOption::Tab> tabs;
    for (int column = rows.leftAligned(0) ? 1 : 0; column < columns; ++column) {
        const double left = edges.at(column).toDouble() + rows.paddingLeft;
        const double right = edges.at(column + 1).toDouble() - rows.paddingRight;
        const TextAlignment alignment = rows.alignment(column);
        const double at = alignment == TextAlignment::right    ? right
                          : alignment == TextAlignment::center ? (left + right) / 2
                                                               : left;
        tabs.append(QTextOption::Tab(at - origin, qtTabType(alignment)));
    }
    block.setTabPositions(tabs);
}

QVariantList rowPlace(const TableAsRows& rows, int row, int rowCount, int columns) {
    QVariantList place{row, rowCount, rows.paddingTop, rows.paddingBottom, rows.basePadding};
    for (int column = 0; column < columns; ++column) place.append(int(rows.alignment(column)));
    return place;
}

}  // namespace

TextAlignment TableAsRows::alignment(int column) const {
    return alignments[std::size_t(column)].value_or(TextAlignment::natural);
}

bool TableAsRows::leftAligned(int column) const {
    const TextAlignment aligned = alignment(column);
    return aligned != TextAlignment::center && aligned != TextAlignment::right;
}

TablesAsRows tablesAsRows(const std::vector<Paragraph>& all,
                          const std::vector<std::shared_ptr<TextBox>>& boxes, double within) {
    TablesAsRows tables;
    for (std::size_t k = 0; within > 0 && k < all.size(); ++k) {
        const TextBox* cellBox = boxes[k].get();
        if (!cellBox || !cellBox->table) continue;
        const auto [at, made] = tables.try_emplace(cellBox->table.get());
        if (made) at->second = rowsCandidate(*cellBox, within);
        if (at->second.fits) at->second.fits = takesCell(at->second, all, boxes, k);
    }
    return tables;
}

TableAsRows* Filler::rowsOf(std::size_t k) {
    if (!boxes_[k] || !boxes_[k]->table) return nullptr;
    const auto found = rowTables_.find(boxes_[k]->table.get());
    return found != rowTables_.end() && found->second.fits ? &found->second : nullptr;
}

void Filler::writeRowCell(std::size_t k, TableAsRows& rows) {
    const TextBox& cellBox = *boxes_[k];
    const bool newTable = !rowAt_ || rowAt_->table != cellBox.table;
    const bool newRow = newTable || rowAt_->row != cellBox.row;
    if (currentTable_) leaveTable();
    currentBox_ = nullptr;
    cell_ = nullptr;
    const double above = newTable ? startRows(rows, *cellBox.table) : 0;
    const QTextCharFormat lineEnd = formats_.lineEnd(leadingStyle(all_[k]));
    if (newRow) startRow(k, rows, newTable, above, lineEnd);
    if (cellBox.column > rowColumn_)
        cursor_.insertText(QString(cellBox.column - rowColumn_, QLatin1Char('\t')), lineEnd);
    rowColumn_ = std::max(rowColumn_, cellBox.column);
    for (const Piece& piece : all_[k].pieces)
        cursor_.insertText(piece.text, formats_.charFormat(*piece.style));
    previousBottom_ = blockBottom_;
    boxBelow_.reset();
}

// Places the table and answers the space above its first row: the table's margin, the space below the block
// before it and the half of its top line that Qt set outside its cells.
double Filler::startRows(TableAsRows& rows, ReaderTable& model) {
    placeRows(rows, model, rowsWithin_);
    const double tableTop = openTable();
    rowsEnded_ = QTextBlock();
    return rows.first->margin.top + tableTop + outsideCells(rows.first->border.top);
}

void Filler::startRow(std::size_t k, const TableAsRows& rows, bool newTable, double above,
                      const QTextCharFormat& lineEnd) {
    const TextBox& cellBox = *boxes_[k];
    const ReaderTable& model = *cellBox.table;
    rowAt_ = &cellBox;
    const int columns = model.columnCount();
    const bool lastRow = cellBox.row + 1 == model.rowCount();
    QTextBlockFormat block = formats_.blockFormat(leadingStyle(all_[k]));
    block.clearProperty(QTextFormat::BlockAlignment);
    block.setLayoutDirection(Qt::LeftToRight);
    block.setTopMargin(above + rows.paddingTop + (newTable ? 0 : rows.paddingBottom));
    block.setBottomMargin(0);
    setRowTabs(block, rows, columns);
    block.setProperty(kRowPlaceProperty, rowPlace(rows, cellBox.row, model.rowCount(), columns));
    block.setProperty(kRowEdgesProperty, rows.edges);
    block.setProperty(kRowCellsProperty, rowCellLooks(k, rows, columns));
    if (lastRow)
        block.setBottomMargin(rows.paddingBottom + cellBox.margin.bottom +
                              outsideCells(rows.first->border.bottom));
    startBlock(block, lineEnd, false);
    if (newTable) tables_.push_back({cellBox.table, nullptr, cursor_.block()});
    if (lastRow) {
        rowsEnded_ = cursor_.block();
        rowsEndedBelow_ = block.bottomMargin();
    }
    rowColumn_ = rows.leftAligned(0) ? 0 : -1;
}

// The looks of the cells of the row that starts at paragraph `k`, from its paragraphs.
QVariantList Filler::rowCellLooks(std::size_t k, const TableAsRows& rows, int columns) {
    const TextBox& first = *boxes_[k];
    QVariantList looks;
    for (int column = 0; column < columns; ++column) looks.append(QVariant());
    for (std::size_t j = k;
         j < all_.size() && boxes_[j] && boxes_[j]->table == first.table && boxes_[j]->row == first.row; ++j)
        looks[qsizetype(boxes_[j]->column)] = formats_.cellLooks(*boxes_[j], rows.basePadding);
    return looks;
}

// Qt overlaps the space below the last row and the space above what follows; the rows' table took both.
void Filler::endRows(const QTextBlockFormat& next, bool inTable) {
    if (!inTable) {
        QTextBlockFormat last = rowsEnded_.blockFormat();
        last.setBottomMargin(rowsEndedBelow_ + next.topMargin());
        QTextCursor(rowsEnded_).setBlockFormat(last);
    }
    rowsEnded_ = QTextBlock();
}

}  // namespace quenmar::StyledTextDocument
