/*
 * Converts the record of one database statement to and from JSON. Only the status is always
 * written; the other keys appear when their members hold a value. The source is a nested object,
 * which AssistSource writes for itself.
 */
#include "app/engine/AssistDatabaseQuery.h"

namespace quenmar {

QJsonObject AssistDatabaseQuery::toJson() const {
    using recordjson::insertIfPresent;
    QJsonObject object{{QStringLiteral("status"), status}};
    insertIfPresent(object, QStringLiteral("sql"), sql);
    insertIfPresent(object, QStringLiteral("reason"), reason);
    insertIfPresent(object, QStringLiteral("detail"), detail);
    insertIfPresent(object, QStringLiteral("exploring"), exploring);
    // An absent source leaves the key out altogether, which matches the optionalRecord call in
    // fromJson.
    if (source) object.insert(QStringLiteral("source"), source->toJson());
    return object;
}

std::optional<AssistDatabaseQuery> AssistDatabaseQuery::fromJson(const QJsonValue& value,
                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistDatabaseQuery query;
    query.status = reader.text(QStringLiteral("status"));
    query.sql = reader.optionalText(QStringLiteral("sql"));
    query.reason = reader.optionalText(QStringLiteral("reason"));
    query.detail = reader.optionalText(QStringLiteral("detail"));
    query.exploring = reader.optionalFlag(QStringLiteral("exploring"));
    query.source = reader.optionalRecord<AssistSource>(QStringLiteral("source"));
    // This one check follows the nested source as well as the flat keys, so a query is handed back
    // only after everything has been read.
    if (!reader.ok()) return std::nullopt;
    return query;
}

}  // namespace quenmar
