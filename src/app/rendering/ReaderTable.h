#pragma once

// A pipe table of a reader answer: measured once when it is built, fitted to any width afterwards with
// arithmetic alone. A table that fits takes the room its content needs (at least a tenth of the width),
// its columns in proportion to their one-line widths. One that does not takes the whole width, gives every
// column at least its widest word (failing that, its widest piece between break characters, and then it
// asks its view for break hints), and shares what is left by how much each column still lacks.
//
// The cells are the boxes of the table's paragraphs (TextBox::table names this table); fitting sets their
// width percentages, and the view that shows the text copies them into its document's table formats.

#include "app/rendering/StyledText.h"

#include <QList>

#include <memory>
#include <vector>

namespace quenmar {

class ReaderTable {
public:
    // A break opportunity lies after each of these.
    static bool isBreakCharacter(QChar c);
    // Added to every measure: a cell's padding and borders.
    static constexpr double kCellExtra = 38;

    ReaderTable(int rows, int columns);

    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }

    // Registers the box of the cell at its row and column (top to bottom within a column).
    void addCell(int column, const std::shared_ptr<TextBox>& block);

    // The one-line width of each column's widest cell, word and unbreakable piece, each plus 38.
    void measure(const QList<QList<StyledText>>& rows, StyledMeasure& measure);
    // Fits the table to `available` pixels. Nothing changes without columns or room.
    void apply(double available);
    // Every cell fits its column on one line at `available` pixels.
    bool fitsOnOneLine(double available) const;

    const std::vector<double>& ideal() const { return ideal_; }
    const std::vector<double>& token() const { return token_; }
    const std::vector<double>& segment() const { return segment_; }
    // The last fitting needed breaks inside words.
    bool needsBreakHints() const { return needsBreakHints_; }
    // Column widths in pixels and the table's share of the width, from the last fitting.
    const std::vector<double>& widths() const { return widths_; }
    double percent() const { return percent_; }
    // Each column's share of the table's width, in percent, from the last fitting.
    const std::vector<double>& columnPercents() const { return columnPercents_; }

private:
    int rows_;
    int columns_;
    std::vector<std::vector<std::weak_ptr<TextBox>>> blocksByColumn_;
    std::vector<double> ideal_;
    std::vector<double> token_;
    std::vector<double> segment_;
    bool needsBreakHints_ = false;
    std::vector<double> widths_;
    double percent_ = 100;
    std::vector<double> columnPercents_;
};

}  // namespace quenmar
