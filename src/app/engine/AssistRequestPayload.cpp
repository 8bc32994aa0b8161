/*
 * Converts the three texts of an assist request to and from JSON. All of them are plain strings,
 * so toJson writes every key, and a missing context goes out as an empty string rather than a
 * missing key.
 */
#include "app/engine/AssistRequestPayload.h"

namespace quenmar {

QJsonObject AssistRequestPayload::toJson() const {
    return QJsonObject{{QStringLiteral("selectedText"), selectedText},
                       {QStringLiteral("contextBefore"), contextBefore},
                       {QStringLiteral("contextAfter"), contextAfter}};
}

std::optional<AssistRequestPayload> AssistRequestPayload::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistRequestPayload payload;
    payload.selectedText = reader.text(QStringLiteral("selectedText"));
    payload.contextBefore = reader.text(QStringLiteral("contextBefore"));
    payload.contextAfter = reader.text(QStringLiteral("contextAfter"));
    // A failed read of any of the three texts discards the whole payload.
    if (!reader.ok()) return std::nullopt;
    return payload;
}

}  // namespace quenmar
