#include "app/knowledge/core/KnowledgeWebsitePreview.h"

namespace quenmar {

std::optional<KnowledgeWebsiteDiscovery> KnowledgeWebsiteDiscovery::fromJson(const QJsonValue& value,
                                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsiteDiscovery discovery;
    discovery.method = reader.optionalText(QStringLiteral("method"));
    discovery.complete = reader.optionalFlag(QStringLiteral("complete"));
    discovery.reasons = reader.optionalTexts(QStringLiteral("reasons"));
    discovery.discovered = reader.optionalInteger(QStringLiteral("discovered"));
    if (!reader.ok()) return std::nullopt;
    return discovery;
}

}  // namespace quenmar
