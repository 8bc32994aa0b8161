#pragma once

// The final "preview" line of a website preview run and the records nested in it. The page, discovery
// and exclusion records also serve the run result and the website status. Every record is read strictly:
// a present key of another JSON type, at any depth, makes the whole line unreadable; only the limit
// records inside are read leniently.

#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "common/RecordJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// How addresses were found and whether finding them was complete.
struct KnowledgeWebsiteDiscovery {
    std::optional<QString> method = {};
    std::optional<bool> complete = {};
    std::optional<QStringList> reasons = {};  // why discovery is incomplete
    std::optional<qint64> discovered = {};

    bool operator==(const KnowledgeWebsiteDiscovery&) const = default;

    static std::optional<KnowledgeWebsiteDiscovery> fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error = nullptr);
};

// The scope in force.
struct KnowledgeWebsiteScope {
    std::optional<QString> mode = {};  // "section" or "page"
    std::optional<QString> host = {};
    std::optional<QStringList> includePaths = {};
    std::optional<QStringList> excludePaths = {};
    std::optional<QStringList> effective = {};  // the scope rules, each a sentence for the user

    bool operator==(const KnowledgeWebsiteScope&) const = default;

    static std::optional<KnowledgeWebsiteScope> fromJson(const QJsonValue& value,
                                                         JsonDecodeError* error = nullptr);
};

// Where the pages would be embedded.
struct KnowledgeWebsiteEmbedding {
    std::optional<QString> choice = {};  // the embedding choice, in the engine's words
    std::optional<QString> kind = {};
    std::optional<QString> destination = {};  // absent when no embedding is configured
    std::optional<QString> model = {};
    std::optional<bool> sendsPassages = {};  // page text would be sent to the destination
    std::optional<QString> note = {};

    bool operator==(const KnowledgeWebsiteEmbedding&) const = default;

    static std::optional<KnowledgeWebsiteEmbedding> fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error = nullptr);
};

// What the site's robots.txt allowed.
struct KnowledgeWebsiteRobots {
    std::optional<QString> state = {};
    std::optional<QString> group = {};  // the group whose rules apply

    bool operator==(const KnowledgeWebsiteRobots&) const = default;

    static std::optional<KnowledgeWebsiteRobots> fromJson(const QJsonValue& value,
                                                          JsonDecodeError* error = nullptr);
};

// One address and what became of it.
struct KnowledgeWebsitePage {
    QString url = {};
    std::optional<QString> result = {};   // the engine's result word, hyphenated
    std::optional<QString> outcome = {};  // the engine's outcome word for the page
    std::optional<QString> reason = {};
    std::optional<qint64> status = {};  // the numeric status of the page's request
    std::optional<QString> title = {};
    std::optional<qint64> retryAfterSeconds = {};  // the wait the site asked for

    bool operator==(const KnowledgeWebsitePage&) const = default;

    static std::optional<KnowledgeWebsitePage> fromJson(const QJsonValue& value,
                                                        JsonDecodeError* error = nullptr);
};

// The addresses left out for one reason.
struct KnowledgeWebsiteExcluded {
    std::optional<qint64> count = {};
    std::optional<QStringList> examples = {};

    bool operator==(const KnowledgeWebsiteExcluded&) const = default;

    static std::optional<KnowledgeWebsiteExcluded> fromJson(const QJsonValue& value,
                                                            JsonDecodeError* error = nullptr);
};

struct KnowledgeWebsitePreview {
    // Totals of the walk; held, never shown.
    struct Counters {
        std::optional<qint64> requests = {};
        std::optional<qint64> downloadedBytes = {};
        std::optional<double> elapsedSeconds = {};

        bool operator==(const Counters&) const = default;

        static std::optional<Counters> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    QString url = {};
    QString outcome = {};                 // "failed" when no page could be read
    std::optional<bool> exhaustive = {};  // held, never shown
    std::optional<QString> note = {};     // held, never shown
    std::optional<KnowledgeWebsiteScope> scope = {};
    std::optional<KnowledgeWebsiteEmbedding> embedding = {};
    std::optional<QStringList> notices = {};
    std::optional<KnowledgeWebsiteRobots> robots = {};
    std::optional<KnowledgeWebsiteDiscovery> discovery = {};
    std::optional<QMap<QString, qint64>> counts = {};  // "readable" and "discovered" are read
    std::optional<QList<KnowledgeWebsitePage>> pages = {};
    std::optional<QMap<QString, KnowledgeWebsiteExcluded>> excluded = {};  // by exclusion reason word
    std::optional<QList<KnowledgeWebsiteLimitReached>> limitsReached = {};
    std::optional<Counters> counters = {};
    std::optional<QStringList> warnings = {};
    std::optional<QString> error = {};

    bool operator==(const KnowledgeWebsitePreview&) const = default;

    static std::optional<KnowledgeWebsitePreview> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
