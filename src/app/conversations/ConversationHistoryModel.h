#pragma once

// The rows of the History window and its filter, as plain values.

#include "app/conversations/ConversationsStore.h"
#include "app/conversations/LocaleTexts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// One line of the table.
struct ConversationHistoryRow {
    QString id = {};
    QString title = {};  // "Cannot be read" for a row that cannot be read
    std::optional<QDateTime> date = {};
    QStringList systems = {};
    bool unreadable = false;

    bool operator==(const ConversationHistoryRow&) const = default;

    // The user's locale, abbreviated date and short time; empty without a date.
    QString dateText() const;
    QString dateText(const SavedTimeFormat& format) const;
};

struct ConversationHistoryModel {
    QList<ConversationHistoryRow> rows;
    QString filter;

    bool operator==(const ConversationHistoryModel&) const = default;

    // The store's rows, newest first by their "updatedAt" text (compared as text, not as times; equal texts
    // keep the store's order). The filter stays.
    void setRows(const QList<ConversationsStore::Row>& stored);
    // The rows whose title holds the filter (trimmed), ignoring case and accents; all rows for a blank
    // filter.
    QList<ConversationHistoryRow> visible() const;
    // Removes every row with the identifier.
    void remove(const QString& id);
};

}  // namespace quenmar
