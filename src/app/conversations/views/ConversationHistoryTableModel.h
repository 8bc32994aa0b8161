#pragma once

// The History window's table: title, date and systems of each visible row. A row that cannot be read is
// drawn in the secondary label colour in every column. The dates are written once, when the rows come.

#include "app/conversations/ConversationHistoryModel.h"

#include <QAbstractTableModel>
#include <QColor>

namespace quenmar {

class ConversationHistoryTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { title, date, systems, columnCount_ };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<ConversationHistoryRow>& rows);
    void setSecondaryColor(const QColor& color);
    // The text of a row's date cell.
    const QString& dateText(int row) const { return dateTexts_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ConversationHistoryRow> rows_;
    QStringList dateTexts_;
    QColor secondary_;
};

}  // namespace quenmar
