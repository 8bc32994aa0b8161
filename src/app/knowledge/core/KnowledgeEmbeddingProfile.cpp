/*
 * Reads an index's embedding profile from JSON, where each member may be missing but a rejected
 * read gives no profile at all.
 */
#include "app/knowledge/core/KnowledgeEmbeddingProfile.h"

namespace quenmar {

std::optional<KnowledgeEmbeddingProfile> KnowledgeEmbeddingProfile::fromJson(const QJsonValue& value,
                                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeEmbeddingProfile profile;
    profile.kind = reader.optionalText(QStringLiteral("kind"));
    profile.model = reader.optionalText(QStringLiteral("model"));
    profile.revision = reader.optionalText(QStringLiteral("revision"));
    profile.dimensions = reader.optionalInteger(QStringLiteral("dimensions"));
    profile.fingerprint = reader.optionalText(QStringLiteral("fingerprint"));
    profile.decisions = reader.optionalTexts(QStringLiteral("decisions"));
    // Asked once after the last member, so a failure in any of them discards the fields already
    // filled instead of returning half a profile.
    if (!reader.ok()) return std::nullopt;
    return profile;
}

}  // namespace quenmar
