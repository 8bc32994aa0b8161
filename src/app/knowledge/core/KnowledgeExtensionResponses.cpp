/*
 * Reads the list and status envelopes, both of which keep their records under "sources" and differ
 * only in the record type.
 */
#include "app/knowledge/core/KnowledgeExtensionResponses.h"

namespace quenmar::KnowledgeExtension {

std::optional<ListResponse> ListResponse::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    ListResponse response;
    response.sources = reader.records<KnowledgeSource>(QStringLiteral("sources"));
    // Checked before returning, so that an unreadable answer is not mistaken for an empty list of
    // sources.
    if (!reader.ok()) return std::nullopt;
    return response;
}

std::optional<StatusResponse> StatusResponse::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    StatusResponse response;
    response.sources = reader.records<KnowledgeStatus>(QStringLiteral("sources"));
    if (!reader.ok()) return std::nullopt;
    return response;
}

}  // namespace quenmar::KnowledgeExtension
