#include "app/knowledge/core/KnowledgeRebuildPlan.h"

namespace quenmar {

std::optional<KnowledgeRebuildPlan::Candidate> KnowledgeRebuildPlan::Candidate::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Candidate candidate;
    candidate.file = reader.optionalText(QStringLiteral("file"));
    candidate.schema = reader.optionalText(QStringLiteral("schema"));
    candidate.entry = reader.optionalText(QStringLiteral("entry"));
    candidate.discard = reader.text(QStringLiteral("discard"));
    if (!reader.ok()) return std::nullopt;
    return candidate;
}

}  // namespace quenmar
