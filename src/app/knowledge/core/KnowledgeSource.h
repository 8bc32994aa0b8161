#pragma once

// One entry of the knowledge source list the engine prints: a flat summary of one source, read
// leniently where the list must not fail for a part only some readers need.

#include "app/knowledge/core/KnowledgeConfluenceInfo.h"
#include "app/knowledge/core/KnowledgeEmbeddingProfile.h"
#include "app/knowledge/core/KnowledgeSourceParts.h"
#include "app/knowledge/core/KnowledgeWebsiteSummary.h"
#include "common/RecordJson.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeSource {
    QString name;  // unique among sources; every knowledge command names a source by it
    QString store = QStringLiteral("sqlite");  // "sqlite" (a file on this computer) or "postgres" (central)
    std::optional<QString> kind;        // "documents", "website", "confluence"; anything else is a bundle
    std::optional<bool> shipped;        // the read-only bundle that ships with the application
    std::optional<QString> technology;  // what a bundle documents, such as "postgresql"
    std::optional<QString> label;
    std::optional<QStringList> versions;
    std::optional<qint64> chunks;
    std::optional<qint64> documents;
    std::optional<KnowledgeFingerprint> fingerprint;
    std::optional<QString> importedAt;  // an ISO 8601 time stamp as text
    std::optional<QString> host;        // central store only
    std::optional<qint64> port;         // central store only; a number or a text holding one
    std::optional<QString> database;    // central store only
    std::optional<QMap<QString, KnowledgeVersionDetail>> versionDetail;
    std::optional<KnowledgeEmbeddingProfile> embeddingProfile;  // absent also when unreadable
    bool canRollBackBinding = false;  // the engine reports a previous binding ("previousBinding")
    std::optional<KnowledgeWebsiteSummary> website;     // absent also when unreadable
    std::optional<KnowledgeConfluenceInfo> confluence;  // absent also when unreadable

    bool operator==(const KnowledgeSource&) const = default;

    const QString& id() const { return name; }
    bool isWebsite() const { return kind == QStringLiteral("website"); }
    bool isConfluence() const { return kind == QStringLiteral("confluence"); }

    static std::optional<KnowledgeSource> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
