/*
 * Converts one progress line between its record and JSON, using the same keys in both directions.
 * No key is required, so reading fails only on a value that is present but unusable, and whether
 * the line is a progress event is left to isProgress().
 */
#include "app/conversations/core/AssistProgress.h"

namespace quenmar {

QJsonObject AssistProgress::toJson() const {
    using recordjson::insertIfPresent;
    QJsonObject object;
    insertIfPresent(object, QStringLiteral("requestID"), requestID);
    insertIfPresent(object, QStringLiteral("question"), question);
    insertIfPresent(object, QStringLiteral("contextRequestID"), contextRequestID);
    insertIfPresent(object, QStringLiteral("type"), type);
    insertIfPresent(object, QStringLiteral("status"), status);
    insertIfPresent(object, QStringLiteral("sql"), sql);
    insertIfPresent(object, QStringLiteral("reason"), reason);
    insertIfPresent(object, QStringLiteral("number"), number);
    insertIfPresent(object, QStringLiteral("exploring"), exploring);
    insertIfPresent(object, QStringLiteral("detail"), detail);
    // The source is a record of its own and writes its own object. Without one, the key is left
    // out.
    if (source) object.insert(QStringLiteral("source"), source->toJson());
    insertIfPresent(object, QStringLiteral("text"), text);
    return object;
}

// An empty object decodes to a record with no type, for which isProgress() is false, so callers
// need both checks.
std::optional<AssistProgress> AssistProgress::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistProgress progress;
    progress.requestID = reader.optionalText(QStringLiteral("requestID"));
    progress.question = reader.optionalText(QStringLiteral("question"));
    progress.contextRequestID = reader.optionalText(QStringLiteral("contextRequestID"));
    progress.type = reader.optionalText(QStringLiteral("type"));
    progress.status = reader.optionalText(QStringLiteral("status"));
    progress.sql = reader.optionalText(QStringLiteral("sql"));
    progress.reason = reader.optionalText(QStringLiteral("reason"));
    progress.number = reader.optionalInteger(QStringLiteral("number"));
    progress.exploring = reader.optionalFlag(QStringLiteral("exploring"));
    progress.detail = reader.optionalText(QStringLiteral("detail"));
    progress.source = reader.optionalRecord<AssistSource>(QStringLiteral("source"));
    progress.text = reader.optionalText(QStringLiteral("text"));
    // Checked once after the last read, so a bad nested source also discards the fields already
    // filled.
    if (!reader.ok()) return std::nullopt;
    return progress;
}

}  // namespace quenmar
