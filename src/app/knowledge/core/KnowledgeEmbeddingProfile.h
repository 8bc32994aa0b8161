#pragma once

// The embedding profile a knowledge source's index was built with: the built-in model on this computer,
// or (kind "remote") an embedding service of the organization.

#include "common/RecordJson.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeEmbeddingProfile {
    std::optional<QString> kind;  // exactly "remote" for the organization's service
    std::optional<QString> model;
    std::optional<QString> revision;  // the model revision the index was built with
    std::optional<qint64> dimensions;
    std::optional<QString> fingerprint;
    std::optional<QStringList> decisions;

    bool operator==(const KnowledgeEmbeddingProfile&) const = default;

    bool isRemote() const { return kind == QStringLiteral("remote"); }

    static std::optional<KnowledgeEmbeddingProfile> fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
