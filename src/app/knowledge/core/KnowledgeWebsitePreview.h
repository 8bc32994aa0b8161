#pragma once

// The final "preview" line of a website preview run and the records nested in it. The page, discovery
// and exclusion records also serve the run result and the website status.

#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "common/RecordJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// How addresses were found and whether finding them was complete. Read strictly.
struct KnowledgeWebsiteDiscovery {
    std::optional<QString> method;
    std::optional<bool> complete;
    std::optional<QStringList> reasons;  // why discovery is incomplete
    std::optional<qint64> discovered;

    bool operator==(const KnowledgeWebsiteDiscovery&) const = default;

    static std::optional<KnowledgeWebsiteDiscovery> fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error = nullptr);
};

// The scope in force.
struct KnowledgeWebsiteScope {
    std::optional<QStringList> effective;  // the scope rules, each a sentence for the user

    bool operator==(const KnowledgeWebsiteScope&) const = default;
};

// Where the pages would be embedded.
struct KnowledgeWebsiteEmbedding {
    std::optional<QString> destination;  // absent when no embedding is configured
    std::optional<bool> sendsPassages;   // page text would be sent to the destination
    std::optional<QString> note;

    bool operator==(const KnowledgeWebsiteEmbedding&) const = default;
};

// What the site's robots.txt allowed.
struct KnowledgeWebsiteRobots {
    std::optional<QString> state;
    std::optional<QString> group;  // the group whose rules apply

    bool operator==(const KnowledgeWebsiteRobots&) const = default;
};

// One address and what became of it.
struct KnowledgeWebsitePage {
    QString url;
    std::optional<QString> result;  // the engine's result word, hyphenated
    std::optional<QString> reason;
    std::optional<qint64> retryAfterSeconds;  // the wait the site asked for

    bool operator==(const KnowledgeWebsitePage&) const = default;
};

// The addresses left out for one reason.
struct KnowledgeWebsiteExcluded {
    std::optional<qint64> count;
    std::optional<QStringList> examples;

    bool operator==(const KnowledgeWebsiteExcluded&) const = default;
};

struct KnowledgeWebsitePreview {
    QString url;
    QString outcome;  // "failed" when no page could be read
    std::optional<KnowledgeWebsiteScope> scope;
    std::optional<KnowledgeWebsiteEmbedding> embedding;
    std::optional<QStringList> notices;
    std::optional<KnowledgeWebsiteRobots> robots;
    std::optional<KnowledgeWebsiteDiscovery> discovery;
    std::optional<QMap<QString, qint64>> counts;  // "readable" and "discovered" are read
    std::optional<QList<KnowledgeWebsitePage>> pages;
    std::optional<QMap<QString, KnowledgeWebsiteExcluded>> excluded;  // by exclusion reason word
    std::optional<QList<KnowledgeWebsiteLimitReached>> limitsReached;
    std::optional<QStringList> warnings;
    std::optional<QString> error;

    bool operator==(const KnowledgeWebsitePreview&) const = default;
};

}  // namespace quenmar
