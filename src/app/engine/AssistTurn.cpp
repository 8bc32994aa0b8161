/*
 * Converts one turn to and from a JSON object with its role and content; a failed read gives
 * nullopt, so callers get no half-read turn.
 */
#include "app/engine/AssistTurn.h"

namespace quenmar {

QJsonObject AssistTurn::toJson() const {
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

std::optional<AssistTurn> AssistTurn::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistTurn turn;
    turn.role = reader.text(QStringLiteral("role"));
    turn.content = reader.text(QStringLiteral("content"));
    if (!reader.ok()) return std::nullopt;
    return turn;
}

}  // namespace quenmar
