#pragma once

// The envelopes of the knowledge list and status answers: one JSON object whose "sources" holds the
// records in the engine's order. One record that cannot be read fails the whole answer.

#include "app/knowledge/core/KnowledgeSource.h"
#include "app/knowledge/core/KnowledgeStatus.h"
#include "common/RecordJson.h"

#include <QList>

#include <optional>

namespace quenmar::KnowledgeExtension {

struct ListResponse {
    QList<KnowledgeSource> sources;

    static std::optional<ListResponse> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

struct StatusResponse {
    QList<KnowledgeStatus> sources;

    static std::optional<StatusResponse> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar::KnowledgeExtension
