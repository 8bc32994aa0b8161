#pragma once

// How StyledTextDocument::fill writes styled text into a document: its formats (StyledTextFormats.cpp) and a
// `Filler` whose steps live by what they write: paragraphs and drawn boxes (StyledTextBlocks.cpp), Qt tables
// (StyledTextTables.cpp) and tables set as rows (StyledTextRows.cpp).

#include "app/rendering/StyledTextDocument.h"

#include <QTextCursor>
#include <QTextOption>
#include <QTextTable>

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quenmar {

class ReaderTable;

namespace StyledTextDocument {

// A paragraph's text, split by run.
struct Piece {
    QString text;
    const TextStyle* style;
};

struct Paragraph {
    std::vector<Piece> pieces;
    const TextStyle* terminator = nullptr;  // the line end's style; none for the last paragraph
};

std::vector<Paragraph> paragraphs(const StyledText& text);
// The style that sets a paragraph: its first character's, or its line end's when it is empty.
const TextStyle* leadingStyle(const Paragraph& paragraph);
bool hasTab(const Paragraph& paragraph);

QTextOption::TabType qtTabType(TextAlignment alignment);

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

// The formats of one fill. A run's character format does not depend on its paragraph, nor a paragraph's
// block format on its box: formats are looked up without them, so that the runs of a thousand boxes share a
// few formats.
class FillFormats {
public:
    explicit FillFormats(const TextPalette& palette) : palette_(palette) {}

    QTextCharFormat charFormat(const TextStyle& style);
    // A paragraph's line end, from its leading style; none: a plain one.
    QTextCharFormat lineEnd(const TextStyle* leading);
    // From a paragraph's leading style; a plain block without one.
    QTextBlockFormat blockFormat(const TextStyle* leading);
    // A cell's looks as collapsed borders drew them (see kCellLooksProperty).
    QTextFormat cellLooks(const TextBox& box, double tablePadding);
    // A drawn box's border colour and background (invalid: none).
    std::pair<QColor, QColor> boxColors(const TextBox& box);

private:
    const TextPalette& palette_;
    FormatCache<TextStyle, QTextCharFormat> charFormats_;
    FormatCache<ParagraphStyle, QTextBlockFormat> blockFormats_;
    std::vector<std::pair<std::pair<TextBox, double>, QTextFormat>> cellFormats_;
    std::vector<std::pair<TextBox, std::pair<QColor, QColor>>> boxColors_;
};

// A reader table without Qt's borders (see StyledTextTables.cpp): its format before its cells are set.
QTextTableFormat boxTableFormat(const TextBox& box);
void setTableWidths(QTextTableFormat& format, const ReaderTable& model);
// The half of an outer line that Qt set outside a table's cells, to a whole pixel.
double outsideCells(double line);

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
std::optional<QtTableWidths> qtTableWidths(double available, const QTextTableFormat& format);

// A cell of a Qt table being filled.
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
    // Its margins above and below as its first and last row's cells set them, and the space above the
    // block after it: set with its cells, since setting a table's format makes Qt rebuild its grid.
    std::optional<double> top;
    std::optional<double> bottom;
    double below = 0;

    int rows() const { return columns > 0 ? int(cells.size()) / columns : 0; }
    // None outside the table.
    Cell* cellAt(int row, int column);
    const TextBox* boxAt(int row, int column) const;
};

// Sets a table's cells, padding and margins once its paragraphs are in.
void finishTable(MadeTable& table);

// A reader table set as rows: one whose cells fit on one line, each cell one paragraph without tabs, all
// cells padded and bordered alike and each column aligned one way.
struct TableAsRows {
    bool fits = true;
    const TextBox* first = nullptr;
    std::vector<std::optional<TextAlignment>> alignments;
    QVariant edges;  // from the frame's left, as kRowEdgesProperty holds them
    double paddingLeft = 0;
    double paddingRight = 0;
    double paddingTop = 0;
    double paddingBottom = 0;
    double basePadding = 0;

    TextAlignment alignment(int column) const;
    bool leftAligned(int column) const;
};
using TablesAsRows = std::unordered_map<const ReaderTable*, TableAsRows>;

// The tables of `all` set as rows at `within` pixels; none when it is 0.
TablesAsRows tablesAsRows(const std::vector<Paragraph>& all,
                          const std::vector<std::shared_ptr<TextBox>>& boxes, double within);

// Writes paragraphs into a document through one cursor, which waits in an empty block at the start.
class Filler {
public:
    Filler(QTextDocument& document, const StyledText& text, const TextPalette& palette, double rowsWithin);

    std::vector<FilledTable> fill();

private:
    // Paragraphs and drawn boxes.
    void writeParagraph(std::size_t k);
    QTextBlockFormat paragraphFormat(std::size_t k, const TextStyle* leading);
    void spaceAroundBoxes(QTextBlockFormat& block, std::size_t k, const TextBox* drawn,
                          const TextStyle* leading);
    void placeParagraph(const QTextBlockFormat& block, const QTextCharFormat& lineEnd, std::size_t k,
                        bool drawn, bool inCell);
    void startBlock(const QTextBlockFormat& block, const QTextCharFormat& lineEnd, bool lineEndToCell);
    void hideBlock();
    void endText();

    // Qt tables.
    void leaveTable();
    double openTable();
    void enterBox(const std::shared_ptr<TextBox>& box);
    void startTable(const std::shared_ptr<TextBox>& box);
    void enterCell(const std::shared_ptr<TextBox>& box);
    void setCellInsets(QTextBlockFormat& block, const TextBox& box);

    // Tables set as rows.
    TableAsRows* rowsOf(std::size_t k);
    void writeRowCell(std::size_t k, TableAsRows& rows);
    double startRows(TableAsRows& rows, ReaderTable& model);
    void startRow(std::size_t k, const TableAsRows& rows, bool newTable, double above,
                  const QTextCharFormat& lineEnd);
    QVariantList rowCellLooks(std::size_t k, const TableAsRows& rows, int columns);
    void endRows(const QTextBlockFormat& next, bool inTable);

    const std::vector<Paragraph> all_;
    // The box each paragraph is set in: a cell's goes into its table, any other box is drawn by the view
    // behind the blocks it holds (see BlockBox).
    const std::vector<std::shared_ptr<TextBox>> boxes_;
    FillFormats formats_;
    const double rowsWithin_;
    TablesAsRows rowTables_;
    QTextCursor cursor_;
    std::vector<FilledTable> tables_;
    std::vector<MadeTable> made_;

    // The cursor's block is empty and waits for a paragraph: the first block, a cell's first block, the
    // block after a table.
    bool freshBlock_ = true;
    double blockBottom_ = 0;           // the space below the last block written
    QTextTable* leftTable_ = nullptr;  // the table just left, while nothing follows it yet
    double tableTop_ = 0;              // added to the current table's margin above
    std::shared_ptr<TextBox> currentBox_;
    QTextTable* currentTable_ = nullptr;
    Cell* cell_ = nullptr;            // the current table's cell the paragraphs go into
    double previousBottom_ = 0;       // the space below the last block
    std::optional<double> boxBelow_;  // the space below the box that just ended
    // The last row of the table set as rows just before, while nothing follows it yet, and its space below.
    QTextBlock rowsEnded_;
    double rowsEndedBelow_ = 0;
    const TextBox* rowAt_ = nullptr;  // the first cell of the row block being written
    int rowColumn_ = 0;               // the column the row block's text has reached
};

}  // namespace StyledTextDocument

}  // namespace quenmar
