/*
 * Converts the engine's file reply to and from JSON, and reduces a raw reply to one of two
 * outcomes: content with a name and text, or a failure with a sentence to show. parse() decodes
 * through fromJson() and then judges the fields.
 */
#include "app/assist/core/AskFileResult.h"

namespace quenmar {

QJsonObject AskFileResult::toJson() const {
    QJsonObject object{{QStringLiteral("ok"), ok}};
    recordjson::insertIfPresent(object, QStringLiteral("name"), name);
    recordjson::insertIfPresent(object, QStringLiteral("text"), text);
    recordjson::insertIfPresent(object, QStringLiteral("bytes"), bytes);
    recordjson::insertIfPresent(object, QStringLiteral("error"), error);
    return object;
}

std::optional<AskFileResult> AskFileResult::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AskFileResult result;
    result.ok = reader.flag(QStringLiteral("ok"));
    result.name = reader.optionalText(QStringLiteral("name"));
    result.text = reader.optionalText(QStringLiteral("text"));
    result.bytes = reader.optionalInteger(QStringLiteral("bytes"));
    result.error = reader.optionalText(QStringLiteral("error"));
    // One check after all the reads is enough, because the reader keeps the failure of any of
    // them.
    if (!reader.ok()) return std::nullopt;
    return result;
}

AskFileOutcome AskFileResult::parse(const QString& reply) {
    const std::optional<AskFileResult> result = decodeJsonDocument<AskFileResult>(reply.trimmed().toUtf8());
    if (!result)
        return AskFileFailure{QStringLiteral("The file could not be read: the engine gave no answer.")};
    // Presence counts, not length: an empty text is still content, while
    // {"ok":true,"name":"a.txt"} lacks a text and falls through to a failure.
    if (result->ok && result->name && result->text) return AskFileContent{*result->name, *result->text};
    // An empty error text would leave the user with a blank line in the list of unread files.
    if (result->error && !result->error->trimmed().isEmpty()) return AskFileFailure{*result->error};
    return AskFileFailure{QStringLiteral("The file could not be read.")};
}

}  // namespace quenmar
