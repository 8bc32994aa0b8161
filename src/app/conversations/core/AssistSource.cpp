/*
 * Converts an attached connection to and from JSON, with both keys required.
 */
#include "app/conversations/core/AssistSource.h"

namespace quenmar {

QJsonObject AssistSource::toJson() const {
    return QJsonObject{{QStringLiteral("command"), command}, {QStringLiteral("name"), name}};
}

std::optional<AssistSource> AssistSource::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistSource source;
    source.command = reader.text(QStringLiteral("command"));
    source.name = reader.text(QStringLiteral("name"));
    // Both parts are needed because key() joins them, as in "pg:orders".
    if (!reader.ok()) return std::nullopt;
    return source;
}

}  // namespace quenmar
