/*
 * Converts a source's status to and from JSON, giving nullopt when the reader reports a failure on
 * any field.
 */
#include "app/engine/AssistSourceStatus.h"

namespace quenmar {

QJsonObject AssistSourceStatus::toJson() const {
    QJsonObject object{{QStringLiteral("command"), command},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("tooltip"), tooltip},
                       {QStringLiteral("ok"), ok}};
    // Kept out of the initialiser list above because readAt is optional, while the other five keys
    // are written every time.
    recordjson::insertIfPresent(object, QStringLiteral("readAt"), readAt);
    return object;
}

std::optional<AssistSourceStatus> AssistSourceStatus::fromJson(const QJsonValue& value,
                                                               JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistSourceStatus status;
    status.command = reader.text(QStringLiteral("command"));
    status.name = reader.text(QStringLiteral("name"));
    status.title = reader.text(QStringLiteral("title"));
    status.tooltip = reader.text(QStringLiteral("tooltip"));
    // Falls back to true, the member's own default, so a status without this flag does not show
    // the source as failing.
    status.ok = reader.optionalFlag(QStringLiteral("ok")).value_or(true);
    status.readAt = reader.optionalText(QStringLiteral("readAt"));
    if (!reader.ok()) return std::nullopt;
    return status;
}

}  // namespace quenmar
