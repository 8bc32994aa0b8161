#include "app/engine/RewriteResponsePayload.h"

namespace quenmar {

QJsonObject RewriteResponsePayload::toJson() const {
    QJsonObject object;
    recordjson::insertIfPresent(object, QStringLiteral("placeholders"), placeholders);
    object.insert(QStringLiteral("replacementText"), replacementText);
    return object;
}

std::optional<RewriteResponsePayload> RewriteResponsePayload::fromJson(const QJsonValue& value,
                                                                       JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    RewriteResponsePayload payload;
    payload.placeholders = reader.optionalTexts(QStringLiteral("placeholders"));
    payload.replacementText = reader.text(QStringLiteral("replacementText"));
    if (!reader.ok()) return std::nullopt;
    return payload;
}

}  // namespace quenmar
