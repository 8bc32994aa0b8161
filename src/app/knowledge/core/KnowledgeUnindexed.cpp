/*
 * Decodes a JSON report of sections that are not searchable into plain records. Each fromJson
 * gives nothing unless its value is a JSON object; past that check it succeeds, because each
 * member is read on its own and falls back to zero, empty text or an empty list. The two record
 * types share the lookup of their location.
 */
#include "app/knowledge/core/KnowledgeUnindexed.h"

#include "app/knowledge/core/ForgivingRead.h"

namespace quenmar {

namespace {

// Every member is forgiven on its own: a missing, null or mistyped one gives nothing.
template <class Key>
std::optional<qint64> integerAt(const QJsonObject& object, Key key) {
    return readForgiving(object,
                         [key](JsonObjectReader& reader) { return reader.optionalInteger(rawValue(key)); });
}

template <class Key>
std::optional<QString> textAt(const QJsonObject& object, Key key) {
    return readForgiving(object,
                         [key](JsonObjectReader& reader) { return reader.optionalText(rawValue(key)); });
}

template <class T, class Key>
std::optional<QList<T>> recordsAt(const QJsonObject& object, Key key) {
    return readForgiving(
        object, [key](JsonObjectReader& reader) { return reader.optionalRecords<T>(rawValue(key)); });
}

// "path", else "page": a present path wins even when it is empty.
template <class Keys>
QString locationIn(const QJsonObject& object) {
    if (std::optional<QString> path = textAt(object, Keys::path)) return *path;
    // With neither key readable the location is empty text, and the record is still kept.
    return textAt(object, Keys::page).value_or(QString());
}

}  // namespace

std::optional<KnowledgeUnindexedItem> KnowledgeUnindexedItem::fromJson(const QJsonValue& value,
                                                                       JsonDecodeError* error) {
    // This reader serves only the object check and is the only one given the caller's error here.
    // The member reads below do not get that pointer, so a bad member changes a field to its
    // fallback without failing the record.
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const QJsonObject object = value.toObject();
    KnowledgeUnindexedItem item;
    item.location = locationIn<Keys>(object);
    item.headingPath = textAt(object, Keys::headingPath).value_or(QString());
    item.anchor = textAt(object, Keys::anchor).value_or(QString());
    item.reason = textAt(object, Keys::reason).value_or(QString());
    return item;
}

std::optional<KnowledgeUnindexedPreserved> KnowledgeUnindexedPreserved::fromJson(const QJsonValue& value,
                                                                                 JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const QJsonObject object = value.toObject();
    KnowledgeUnindexedPreserved preserved;
    preserved.location = locationIn<Keys>(object);
    preserved.sections = integerAt(object, Keys::sections).value_or(0);
    preserved.reason = textAt(object, Keys::reason).value_or(QString());
    return preserved;
}

std::optional<KnowledgeUnindexed> KnowledgeUnindexed::fromJson(const QJsonValue& value,
                                                               JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const QJsonObject object = value.toObject();
    KnowledgeUnindexed report;
    report.sections = integerAt(object, Keys::sections).value_or(0);
    // A readable "documents" count wins even when it is 0: documents 0 with pages 4 gives 0
    // holders. "pages" counts only when "documents" gives nothing.
    const std::optional<qint64> documents = integerAt(object, Keys::documents);
    report.holders = documents ? *documents : integerAt(object, Keys::pages).value_or(0);
    // One element that is not an object empties the whole list.
    report.items =
        recordsAt<KnowledgeUnindexedItem>(object, Keys::items).value_or(QList<KnowledgeUnindexedItem>{});
    // The key holds either a list or a bare number, so the list is tried first. A list of two
    // records gives a count of 2, and an empty list gives 0; the number 3 leaves the list empty
    // and sets the count to 3. A value that reads as neither gives 0.
    if (std::optional<QList<KnowledgeUnindexedPreserved>> preserved =
            recordsAt<KnowledgeUnindexedPreserved>(object, Keys::preserved)) {
        report.preserved = std::move(*preserved);
        // The size is taken from the report's own list because the local one has just been moved
        // from.
        report.preservedCount = report.preserved.size();
    } else {
        report.preservedCount = integerAt(object, Keys::preserved).value_or(0);
    }
    return report;
}

}  // namespace quenmar
