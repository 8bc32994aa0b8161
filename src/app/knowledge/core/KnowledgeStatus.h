#pragma once

// The engine's full report on one knowledge source. Read strictly: every member must have its JSON
// type, and a failure inside a nested record fails the status (the website, Confluence and unindexed
// parts forgive malformed members inside them, but not a value that is not an object).

#include "app/knowledge/core/KnowledgeConfluenceInfo.h"
#include "app/knowledge/core/KnowledgeEmbeddingProfile.h"
#include "app/knowledge/core/KnowledgePolicy.h"
#include "app/knowledge/core/KnowledgeRebuildPlan.h"
#include "app/knowledge/core/KnowledgeSelfCheck.h"
#include "app/knowledge/core/KnowledgeSourceParts.h"
#include "app/knowledge/core/KnowledgeUnindexed.h"
#include "app/knowledge/core/KnowledgeWebsiteStatus.h"
#include "common/RecordJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeStatus {
    QString name;
    QString store;  // "sqlite" or "postgres"; required here
    std::optional<QString> kind;
    std::optional<KnowledgeSelfCheck> selfCheck;
    std::optional<QStringList> roots;  // the folders and files a documents source is read from
    std::optional<bool> shipped;
    std::optional<QString> location;  // the engine's words; shown in place of a composed location
    std::optional<qint64> documents;
    std::optional<qint64> chunks;
    std::optional<QString> lastImport;  // an ISO 8601 time stamp as text
    std::optional<KnowledgeFingerprint> fingerprint;
    std::optional<bool> fingerprintOk;  // absent when the engine did not compare
    std::optional<QList<KnowledgeHolding>> technologies;
    std::optional<QStringList> errors;
    std::optional<QMap<QString, KnowledgeVersionDetail>> versionDetail;
    std::optional<KnowledgeEmbeddingProfile> embedding;
    std::optional<KnowledgeSourceProfileState> embeddingState;
    std::optional<KnowledgePolicy> policy;
    std::optional<bool> previousIndex;  // a rebuild's previous index is still held
    std::optional<QList<KnowledgeRebuildPlan::Candidate>> candidates;
    std::optional<KnowledgeCandidateOf> candidateOf;
    std::optional<KnowledgeWebsiteStatus> website;
    std::optional<KnowledgeConfluenceInfo> confluence;
    std::optional<KnowledgeUnindexed> unindexed;

    bool operator==(const KnowledgeStatus&) const = default;

    static std::optional<KnowledgeStatus> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
