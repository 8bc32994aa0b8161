/*
 * Feeds a table view from a copy of the rows and a parallel list of their date texts. setRows
 * replaces both lists in one model reset, so data() can use the same row number in either.
 */
#include "app/conversations/views/ConversationHistoryTableModel.h"

namespace quenmar {

void ConversationHistoryTableModel::setRows(const QList<ConversationHistoryRow>& rows) {
    // Inside the reset the two lists may differ in length; views drop their old indexes and read
    // again at its end.
    beginResetModel();
    rows_ = rows;
    const SavedTimeFormat format;
    dateTexts_.clear();
    dateTexts_.reserve(rows.size());
    for (const ConversationHistoryRow& row : rows) dateTexts_.append(row.dateText(format));
    endResetModel();
}

void ConversationHistoryTableModel::setSecondaryColor(const QColor& color) {
    secondary_ = color;
    // With no rows there is no cell to name, so nothing is sent. With 3 rows the range runs from
    // (0, 0) to (2, 2).
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount_ - 1));
}

int ConversationHistoryTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ConversationHistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ConversationHistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const ConversationHistoryRow& row = rows_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case title:
                    return row.title;
                case date:
                    return dateTexts_.at(index.row());
                default:
                    return row.systems.join(QStringLiteral(", "));
            }
        case Qt::ForegroundRole:
            // Until a valid colour is set, even an unreadable row keeps the view's own text
            // colour.
            if (row.unreadable && secondary_.isValid()) return secondary_;
            return {};
        default:
            return {};
    }
}

QVariant ConversationHistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case title:
            return QStringLiteral("Title");
        case date:
            return QStringLiteral("Date");
        case systems:
            return QStringLiteral("Systems");
        default:
            return {};
    }
}

}  // namespace quenmar
