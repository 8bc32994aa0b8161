/*
 * Decodes a retrieval policy, with its list of decision records, from JSON. Both decoders work
 * alike: one reader takes every member in turn, and its state is checked once after the last read.
 * A caller therefore gets either a fully read record or none.
 */
#include "app/knowledge/core/KnowledgePolicy.h"

namespace quenmar {

std::optional<KnowledgeDecisionState> KnowledgeDecisionState::fromJson(const QJsonValue& value,
                                                                       JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeDecisionState decision;
    decision.decision = reader.text(QStringLiteral("decision"));
    decision.required = reader.flag(QStringLiteral("required"));
    decision.state = reader.text(QStringLiteral("state"));
    decision.text = reader.text(QStringLiteral("text"));
    decision.usable = reader.flag(QStringLiteral("usable"));
    if (!reader.ok()) return std::nullopt;
    return decision;
}

std::optional<KnowledgePolicy> KnowledgePolicy::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgePolicy policy;
    policy.decisions = reader.records<KnowledgeDecisionState>(QStringLiteral("decisions"));
    policy.searchable = reader.flag(QStringLiteral("searchable"));
    policy.refusal = reader.optionalText(QStringLiteral("refusal"));
    policy.off = reader.optionalTexts(QStringLiteral("off"));
    policy.measured = reader.optionalFlag(QStringLiteral("measured"));
    // Without this check a failed read could pass for a real policy with the default searchable =
    // false and no refusal given.
    if (!reader.ok()) return std::nullopt;
    return policy;
}

}  // namespace quenmar
