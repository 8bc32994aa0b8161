/*
 * Converts the reply of an assist run to and from JSON. Text and model are always written, while
 * the other keys depend on whether their optional members hold a value. AssistResult::from later
 * takes the decoded struct and replaces most absent values with defaults.
 */
#include "app/engine/AssistResponsePayload.h"

namespace quenmar {

QJsonObject AssistResponsePayload::toJson() const {
    using recordjson::insertIfPresent;
    QJsonObject object{{QStringLiteral("text"), text}};
    insertIfPresent(object, QStringLiteral("targetLanguageName"), targetLanguageName);
    // An absent count is left out, whereas a count of 0 is written. The difference lasts only as
    // far as AssistResult, where both become 0.
    insertIfPresent(object, QStringLiteral("omittedCharacters"), omittedCharacters);
    insertIfPresent(object, QStringLiteral("warnings"), warnings);
    object.insert(QStringLiteral("model"), model);
    insertIfPresent(object, QStringLiteral("reasoning"), reasoning);
    insertIfPresent(object, QStringLiteral("promptTokens"), promptTokens);
    insertIfPresent(object, QStringLiteral("completionTokens"), completionTokens);
    return object;
}

std::optional<AssistResponsePayload> AssistResponsePayload::fromJson(const QJsonValue& value,
                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistResponsePayload payload;
    payload.text = reader.text(QStringLiteral("text"));
    payload.targetLanguageName = reader.optionalText(QStringLiteral("targetLanguageName"));
    payload.omittedCharacters = reader.optionalInteger(QStringLiteral("omittedCharacters"));
    payload.warnings = reader.optionalTexts(QStringLiteral("warnings"));
    payload.model = reader.text(QStringLiteral("model"));
    payload.reasoning = reader.optionalText(QStringLiteral("reasoning"));
    // The token counts end their way in this struct: AssistResult has no members for them, so code
    // that needs them must read them from here.
    payload.promptTokens = reader.optionalInteger(QStringLiteral("promptTokens"));
    payload.completionTokens = reader.optionalInteger(QStringLiteral("completionTokens"));
    if (!reader.ok()) return std::nullopt;
    return payload;
}

}  // namespace quenmar
