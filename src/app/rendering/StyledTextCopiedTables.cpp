// The reader tables of a copy: tables set as rows become tables again, and every table gets Qt's collapsed
// borders, its backgrounds and padding back, as rich copies carry them.

#include "app/rendering/StyledTextDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <utility>
#include <vector>

namespace quenmar::StyledTextDocument {

namespace {

// The first and last block numbers of each table's rows.
std::vector<std::pair<int, int>> rowRuns(const QTextDocument& document) {
    std::vector<std::pair<int, int>> runs;
    std::optional<TableRow> previous;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const std::optional<TableRow> row = tableRow(block.blockFormat());
        // A row joins the run when the block just before it was a row with the same column edges
        // and a lower row number. A number that does not rise begins another table: rows 0, 1, 2,
        // 0, 1 with equal edges in blocks 4 to 8 give the runs (4, 6) and (7, 8). A block that is
        // no row resets `previous`, so the next row opens a run of its own.
        if (row && previous && row->row > previous->row && row->edges == previous->edges &&
            runs.back().second + 1 == block.blockNumber())
            runs.back().second = block.blockNumber();
        else if (row)
            runs.emplace_back(block.blockNumber(), block.blockNumber());
        previous = row;
    }
    return runs;
}

// A row's cells: their text (with its formats) and their looks.
struct CopiedRow {
    std::vector<QTextDocumentFragment> cells;
    QVariantList looks;
    QTextCharFormat lineEnd;
};

// Cuts a row block at its tabs into one fragment per cell. `block` must be a row block: its
// properties are read without a check.
CopiedRow copiedRow(QTextDocument& document, const QTextBlock& block) {
    const std::optional<TableRow> row = tableRow(block.blockFormat());
    CopiedRow cells;
    cells.looks = row->cells;
    cells.lineEnd = block.charFormat();
    const QString text = block.text();
    // A first column set to the right or centred needs a tab to reach its stop, so a tab at the
    // start belongs to the layout and does not mean an empty first cell.
    const bool leading = text.startsWith(QLatin1Char('\t')) &&
                         row->alignments.front() != TextAlignment::left &&
                         row->alignments.front() != TextAlignment::natural &&
                         row->alignments.front() != TextAlignment::justified;
    qsizetype start = leading ? 1 : 0;
    // The bound includes the text's size so that an empty last cell counts: "A" and a tab have
    // size 2, giving "A" from 0 to 1 and an empty cell at 2. With the leading tab skipped, tab,
    // "A", tab, "B" gives the cells at 1 and 3.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\t'), start);
        if (end < 0) end = text.size();
        QTextCursor cell(&document);
        cell.setPosition(block.position() + int(start));
        cell.setPosition(block.position() + int(end), QTextCursor::KeepAnchor);
        cells.cells.push_back(cell.selection());
        start = end + 1;
    }
    return cells;
}

// Column widths become shares of the whole: edges 0, 50 and 200 give 25 and 75 percent. If the
// edges span nothing, no widths are set, which avoids dividing by zero.
QTextTableFormat copiedTableFormat(const TableRow& looks) {
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setPadding(0);
    format.setAlignment(Qt::AlignLeft);
    QList<QTextLength> widths;
    const double total = looks.edges.back() - looks.edges.front();
    for (std::size_t column = 0; column < looks.alignments.size() && total > 0; ++column)
        widths.append(QTextLength(QTextLength::PercentageLength,
                                  (looks.edges[column + 1] - looks.edges[column]) / total * 100));
    format.setColumnWidthConstraints(widths);
    // The list of five lets restoreTable recognise this table. Its four zeros leave the margins as
    // they are, and the last entry becomes the cell padding.
    format.setProperty(kTableLooksProperty, QVariantList{0, 0, 0, 0, looks.basePadding});
    return format;
}

// `content` must hold one entry per table row. Cells the row's text did not reach stay empty, and
// surplus ones are dropped.
void fillCopiedTable(QTextTable& table, const TableRow& looks, const std::vector<CopiedRow>& content) {
    for (int row = 0; row < table.rows(); ++row) {
        for (int column = 0; column < table.columns(); ++column) {
            QTextCursor at = table.cellAt(row, column).firstCursorPosition();
            QTextBlockFormat block;
            block.setAlignment(looks.alignments[std::size_t(column)] == TextAlignment::right
                                   ? Qt::AlignRight | Qt::AlignAbsolute
                               : looks.alignments[std::size_t(column)] == TextAlignment::center
                                   ? Qt::AlignHCenter
                                   : Qt::AlignLeading);
            const CopiedRow& cells = content[std::size_t(row)];
            // The looks wait in the cell's first block, where restoreCell finds them and moves
            // them to the cell's format.
            if (column < cells.looks.size() && cells.looks.at(column).isValid())
                block.setProperty(kCellLooksProperty, cells.looks.at(column));
            at.setBlockFormat(block);
            // The line end carries the row's character format, so a cell without text has it too.
            at.setBlockCharFormat(cells.lineEnd);
            if (std::size_t(column) < cells.cells.size()) at.insertFragment(cells.cells[std::size_t(column)]);
        }
    }
}

// Turns the row blocks `firstNumber` to `lastNumber` of one table back into a table as the conversion would
// have made it, its cells' text and formats kept, so that the copy's tables are all alike.
void rowsToTable(QTextDocument& document, int firstNumber, int lastNumber) {
    const QTextBlock first = document.findBlockByNumber(firstNumber);
    const QTextBlock last = document.findBlockByNumber(lastNumber);
    const std::optional<TableRow> looks = tableRow(first.blockFormat());
    // The cells are copied as fragments before anything is removed, since the removal below takes
    // the blocks they come from.
    std::vector<CopiedRow> content;
    for (QTextBlock block = first; block.isValid() && block.blockNumber() <= lastNumber; block = block.next())
        content.push_back(copiedRow(document, block));
    // The rows go with the line ends around them: a table ends the block before it and begins the one after
    // it, whose format stays its own.
    const QTextBlock after = last.next();
    // Read ahead of the edit, because removing the line ends joins this block with the one before
    // the rows.
    const QTextBlockFormat afterFormat = after.blockFormat();
    const QTextCharFormat afterLineEnd = after.charFormat();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // Starts at the line end of the block before, or at 0 when the rows open the document. With
    // "Hi" at 0 and a row "a", tab, "b" at 3, the block after begins at 7 and the selection runs
    // from 2 to 7.
    cursor.setPosition(std::max(first.position() - 1, 0));
    // Without a block after, the selection stops before the last block's own line end, which a
    // cursor cannot pass.
    cursor.setPosition(after.isValid() ? after.position() : last.position() + last.length() - 1,
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextTable* table = cursor.insertTable(lastNumber - firstNumber + 1, int(looks->alignments.size()),
                                           copiedTableFormat(*looks));
    fillCopiedTable(*table, *looks, content);
    if (after.isValid()) {
        // From the last cell, the next block is the one behind the table, which gets back the
        // formats saved above.
        QTextCursor next = table->lastCursorPosition();
        next.movePosition(QTextCursor::NextBlock);
        next.setBlockFormat(afterFormat);
        next.setBlockCharFormat(afterLineEnd);
    }
    cursor.endEditBlock();
}

// The cell's padding goes back from its blocks' margins to the cell.
void restoreCellBlocks(const QTextTableCell& cell) {
    const int end = cell.lastCursorPosition().block().blockNumber();
    for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid() && block.blockNumber() <= end;
         block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        const QVariantList inset = blockFormat.property(kCellInsetProperty).toList();
        // Blocks with neither looks nor a usable inset keep their format untouched.
        if (!blockFormat.hasProperty(kCellLooksProperty) && inset.size() != 2) continue;
        if (inset.size() == 2) {
            // Takes the cell's share out of a margin and leaves the paragraph's own indent: 28
            // less an inset of 8 stays 20. A margin that comes to zero is cleared, so the block
            // carries no explicit 0.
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
        // Replaces the whole format; merging would leave the cleared properties in place.
        QTextCursor(block).setBlockFormat(blockFormat);
    }
}

// Padding set on a cell overrides the table's cell padding, so it is cleared first and comes back
// only where the looks hold their own.
void restoreCell(QTextTableCell cell) {
    QTextCharFormat cellFormat = cell.format();
    for (const int property : {QTextFormat::TableCellLeftPadding, QTextFormat::TableCellTopPadding,
                               QTextFormat::TableCellRightPadding, QTextFormat::TableCellBottomPadding})
        cellFormat.clearProperty(property);
    // Must be read before restoreCellBlocks, which clears the property from the block.
    const QTextFormat looks =
        cell.firstCursorPosition().blockFormat().property(kCellLooksProperty).value<QTextFormat>();
    if (looks.isValid()) cellFormat.merge(looks);
    restoreCellBlocks(cell);
    cell.setFormat(cellFormat);
}

// Undoes what the layout without Qt's borders put into the margins: an outside list of 1, 1, 1, 1,
// 6 takes 1 off each margin and makes the cell padding 6.
void restoreTable(QTextTable& table) {
    QTextTableFormat format = table.format();
    const QVariantList outside = format.property(kTableLooksProperty).toList();
    // Tables without the five-entry list are left alone. As the property is cleared below, a
    // second call would stop here too and not subtract the margins twice.
    if (outside.size() != 5) return;
    format.setBorderCollapse(true);
    format.setCellPadding(outside.at(4).toDouble());
    format.setLeftMargin(format.leftMargin() - outside.at(0).toDouble());
    format.setTopMargin(format.topMargin() - outside.at(1).toDouble());
    format.setRightMargin(format.rightMargin() - outside.at(2).toDouble());
    format.setBottomMargin(format.bottomMargin() - outside.at(3).toDouble());
    format.clearProperty(kTableLooksProperty);
    for (int row = 0; row < table.rows(); ++row)
        for (int column = 0; column < table.columns(); ++column) restoreCell(table.cellAt(row, column));
    table.setFormat(format);
}

}  // namespace

// Rows become tables first, carrying the same properties as the other reader tables, so that the
// walk over the frames below restores both kinds in one way.
void restoreTableLooks(QTextDocument& document) {
    const std::vector<std::pair<int, int>> runs = rowRuns(document);
    // Last to first, so that the block numbers before stay valid.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) rowsToTable(document, run->first, run->second);
    // A stack of frames still to visit, starting at the root, so tables nested in other frames or
    // tables are reached as well.
    std::vector<QTextFrame*> frames{document.rootFrame()};
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.begin(), children.end());
        if (auto* table = qobject_cast<QTextTable*>(frame)) restoreTable(*table);
    }
    cursor.endEditBlock();
}

}  // namespace quenmar::StyledTextDocument
