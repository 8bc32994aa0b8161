/*
 * Sorts request status words and converts a history record to and from JSON.
 */
#include "app/conversations/core/AssistRequestRecord.h"

namespace quenmar {

namespace requestStatus {

// The match is exact, so "pending" and any unknown word count as not final.
bool isFinal(const QString& status) {
    return status == completed() || status == incomplete() || status == failed() || status == cancelled();
}

// A narrower set than isFinal(): "failed" is final but cannot be a context.
bool canBeContext(const QString& status) {
    return status == completed() || status == incomplete();
}

}  // namespace requestStatus

QJsonObject AssistRequestRecord::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("question"), question},
                       {QStringLiteral("status"), status}};
    // Kept out of the list above because it is the one optional member.
    recordjson::insertIfPresent(object, QStringLiteral("contextRequestID"), contextRequestID);
    return object;
}

std::optional<AssistRequestRecord> AssistRequestRecord::fromJson(const QJsonValue& value,
                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistRequestRecord record;
    record.id = reader.text(QStringLiteral("id"));
    record.question = reader.text(QStringLiteral("question"));
    record.status = reader.text(QStringLiteral("status"));
    record.contextRequestID = reader.optionalText(QStringLiteral("contextRequestID"));
    // A record without its id, question or status is refused whole, not returned half filled.
    if (!reader.ok()) return std::nullopt;
    return record;
}

}  // namespace quenmar
