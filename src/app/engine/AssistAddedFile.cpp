/*
 * Writes an added file as a JSON object with its name and text, and reads it back.
 */
#include "app/engine/AssistAddedFile.h"

namespace quenmar {

QJsonObject AssistAddedFile::toJson() const {
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("text"), text}};
}

std::optional<AssistAddedFile> AssistAddedFile::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistAddedFile file;
    file.name = reader.text(QStringLiteral("name"));
    file.text = reader.text(QStringLiteral("text"));
    // One check covers both fields, so a half-read file is not returned.
    if (!reader.ok()) return std::nullopt;
    return file;
}

}  // namespace quenmar
