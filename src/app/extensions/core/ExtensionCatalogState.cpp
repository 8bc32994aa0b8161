#include "app/extensions/core/ExtensionCatalogState.h"

namespace quenmar {

std::optional<ExtensionCatalogResponse> ExtensionCatalogResponse::fromJson(const QJsonValue& value,
                                                                           JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    ExtensionCatalogResponse response;
    response.extensions = reader.records<ExtensionDescription>(QStringLiteral("extensions"));
    response.managed = reader.optionalFlag(QStringLiteral("managed"));
    response.reason = reader.optionalText(QStringLiteral("reason"));
    if (!reader.ok()) return std::nullopt;
    return response;
}

}  // namespace quenmar
