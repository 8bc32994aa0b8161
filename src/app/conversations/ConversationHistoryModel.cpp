#include "app/conversations/ConversationHistoryModel.h"

#include "common/InternetDateTime.h"

#include <algorithm>

namespace quenmar {

namespace {

// The text compared by the filter: compatibility-decomposed, without combining marks, case-folded, so that
// "cafe" finds "Café" and "ﬁle" finds "file".
QString folded(const QString& text) {
    QString decomposed = text.normalized(QString::NormalizationForm_KD);
    decomposed.removeIf([](QChar c) { return c.isMark(); });
    return decomposed.toCaseFolded();
}

}  // namespace

QString ConversationHistoryRow::dateText() const {
    return dateText(SavedTimeFormat());
}

QString ConversationHistoryRow::dateText(const SavedTimeFormat& format) const {
    return date ? format.text(*date) : QString();
}

void ConversationHistoryModel::setRows(const QList<ConversationsStore::Row>& stored) {
    QList<ConversationsStore::Row> sorted = stored;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ConversationsStore::Row& a, const ConversationsStore::Row& b) {
                         return a.updatedAt > b.updatedAt;
                     });
    rows.clear();
    for (const ConversationsStore::Row& row : sorted) {
        const bool unreadable = row.unreadable.value_or(false) || !row.title;
        rows.append(
            ConversationHistoryRow{.id = row.id,
                                   .title = unreadable ? QStringLiteral("Cannot be read") : *row.title,
                                   .date = parseInternetDateTime(row.updatedAt),
                                   .systems = row.sources,
                                   .unreadable = unreadable});
    }
}

QList<ConversationHistoryRow> ConversationHistoryModel::visible() const {
    const QString wanted = filter.trimmed();
    if (wanted.isEmpty()) return rows;
    const QString needle = folded(wanted);
    QList<ConversationHistoryRow> found;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(found),
                 [&](const ConversationHistoryRow& row) { return folded(row.title).contains(needle); });
    return found;
}

void ConversationHistoryModel::remove(const QString& id) {
    rows.removeIf([&](const ConversationHistoryRow& row) { return row.id == id; });
}

}  // namespace quenmar
