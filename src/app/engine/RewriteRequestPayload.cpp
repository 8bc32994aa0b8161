#include "app/engine/RewriteRequestPayload.h"

namespace quenmar {

QJsonObject RewriteRequestPayload::toJson() const {
    return QJsonObject{{QStringLiteral("selectedText"), selectedText},
                       {QStringLiteral("contextBefore"), contextBefore},
                       {QStringLiteral("contextAfter"), contextAfter},
                       {QStringLiteral("sourceApplication"), sourceApplication}};
}

std::optional<RewriteRequestPayload> RewriteRequestPayload::fromJson(const QJsonValue& value,
                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    RewriteRequestPayload payload;
    payload.selectedText = reader.text(QStringLiteral("selectedText"));
    payload.contextBefore = reader.text(QStringLiteral("contextBefore"));
    payload.contextAfter = reader.text(QStringLiteral("contextAfter"));
    payload.sourceApplication = reader.text(QStringLiteral("sourceApplication"));
    if (!reader.ok()) return std::nullopt;
    return payload;
}

}  // namespace quenmar
