/*
 * Fits a table's columns to a width in two stages. Measuring reads the cell texts and keeps three
 * figures per column; fitting works from those figures alone, so it can be repeated for each new
 * width. Measuring has to come first, because fitting without figures returns at once. Boxes
 * registered before a fitting and still alive then receive their column's percentage.
 */
#include "app/rendering/ReaderTable.h"

#include <algorithm>
#include <numeric>

namespace quenmar {

namespace {

double sum(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0);
}

}  // namespace

bool ReaderTable::isBreakCharacter(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('/');
}

ReaderTable::ReaderTable(int rows, int columns)
    : rows_(rows), columns_(columns), blocksByColumn_(std::size_t(std::max(columns, 0))) {}

void ReaderTable::addCell(int column, const std::shared_ptr<TextBox>& block) {
    // The list holds weak pointers: a cell box can own the table through TextBox::table, and a
    // strong pointer back would keep both alive for good.
    if (column >= 0 && column < columns_) blocksByColumn_[std::size_t(column)].push_back(block);
}

void ReaderTable::measure(const QList<QList<StyledText>>& rows, StyledMeasure& measure) {
    const std::size_t n = rows.isEmpty() ? 0 : std::size_t(rows.first().size());
    ideal_.assign(n, 0);
    token_.assign(n, 0);
    segment_.assign(n, 0);
    for (const QList<StyledText>& row : rows) {
        for (std::size_t j = 0; j < n && j < std::size_t(row.size()); ++j) {
            const StyledText& cell = row[qsizetype(j)];
            const auto width = [&](qsizetype from, qsizetype to) {
                return measure.width(cell.mid(from, to - from)) + kCellExtra;
            };
            ideal_[j] = std::max(ideal_[j], measure.width(cell) + kCellExtra);
            const QString text = cell.string();
            const qsizetype length = text.size();
            qsizetype wordStart = 0;
            qsizetype segmentStart = 0;
            // k runs one past the text so that the last word and piece are closed too. "ab/cd ef"
            // has the words "ab/cd" and "ef" and the pieces "ab/", "cd" and "ef".
            for (qsizetype k = 0; k <= length; ++k) {
                if (k == length || text.at(k) == QLatin1Char(' ')) {
                    if (wordStart < k) token_[j] = std::max(token_[j], width(wordStart, k));
                    if (segmentStart < k) segment_[j] = std::max(segment_[j], width(segmentStart, k));
                    wordStart = segmentStart = k + 1;
                } else if (isBreakCharacter(text.at(k))) {
                    segment_[j] = std::max(segment_[j], width(segmentStart, k + 1));
                    segmentStart = k + 1;
                }
            }
        }
    }
}

bool ReaderTable::fitsOnOneLine(double available) const {
    return !ideal_.empty() && available > 0 && sum(ideal_) <= available;
}

void ReaderTable::apply(double available) {
    const std::size_t n = ideal_.size();
    // The negated comparison turns away NaN as well as zero and negative widths.
    if (n == 0 || !(available > 0)) return;
    needsBreakHints_ = false;
    const double idealSum = sum(ideal_);
    std::vector<double> base;
    double percent = 100;
    if (available >= idealSum) {
        base = ideal_;
        percent = std::max(idealSum / available * 100, 10.0);
    } else {
        std::vector<double> floor = token_;
        if (available < sum(token_)) {
            for (std::size_t j = 0; j < n; ++j) floor[j] = std::min(token_[j], segment_[j]);
            needsBreakHints_ = true;
        }
        // With ideal widths 200 and 100, words of 80 and 60 and 240 available, 100 is spare and
        // 120 and 40 are lacking, so the columns get 80 + 75 = 155 and 60 + 25 = 85.
        const double spare = available - sum(floor);
        base = floor;
        if (spare > 0) {
            std::vector<double> extra(n);
            for (std::size_t j = 0; j < n; ++j) extra[j] = std::max(ideal_[j] - floor[j], 0.0);
            const double lacking = sum(extra);
            if (lacking > 0)
                for (std::size_t j = 0; j < n; ++j) base[j] += extra[j] * std::min(lacking, spare) / lacking;
        }
    }
    const double total = std::max(sum(base), 1.0);
    percent_ = percent;
    widths_.resize(n);
    columnPercents_.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        // Dividing by the total also shrinks floors wider than the room: 100 and 300 at 200
        // available become 50 and 150.
        widths_[j] = base[j] / total * (percent / 100 * available);
        columnPercents_[j] = base[j] / total * 100;
        if (j < blocksByColumn_.size())
            for (const std::weak_ptr<TextBox>& cell : blocksByColumn_[j])
                if (const std::shared_ptr<TextBox> box = cell.lock()) box->widthPercent = columnPercents_[j];
    }
}

}  // namespace quenmar
