#pragma once

// The website part of a source's status: its settings in full, page counts by state, the pages the last
// refresh could not read again, the last refresh in detail and an error text. Read member by member: a
// member that cannot be read is left absent and the rest still counts; only a value that is not a JSON
// object fails. The nested records are read strictly.

#include "app/knowledge/core/KnowledgeUnindexed.h"
#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "app/knowledge/core/KnowledgeWebsitePreview.h"
#include "app/knowledge/core/KnowledgeWebsiteSummary.h"
#include "common/RawValues.h"
#include "common/RecordJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeWebsiteStatus {
    enum class Keys { seeds, mode, scope, limits, pages, stale, lastRefresh, error };

    struct Scope {
        std::optional<QString> host = {};
        std::optional<QStringList> includePaths = {};  // the path prefixes that bound a section
        std::optional<QStringList> excludePaths = {};
        std::optional<QStringList> effective = {};

        bool operator==(const Scope&) const = default;

        static std::optional<Scope> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct Pages {
        std::optional<QMap<QString, qint64>> states = {};   // page count by state word
        std::optional<QMap<QString, qint64>> results = {};  // page count by result word

        bool operator==(const Pages&) const = default;

        static std::optional<Pages> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // A page kept although the last refresh could not read it again.
    struct Stale {
        QString page = {};
        std::optional<QString> result = {};  // hyphenated
        std::optional<QString> reason = {};
        std::optional<QString> lastSuccessAt = {};  // an ISO 8601 time stamp as text

        bool operator==(const Stale&) const = default;

        static std::optional<Stale> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct LastRefresh {
        std::optional<QString> outcome = {};
        std::optional<QString> finishedAt = {};  // an ISO 8601 time stamp as text
        std::optional<KnowledgeWebsiteDiscovery> discovery = {};
        std::optional<QList<KnowledgeWebsiteLimitReached>> limitsReached = {};
        std::optional<KnowledgeUnindexed> unindexed = {};

        bool operator==(const LastRefresh&) const = default;

        static std::optional<LastRefresh> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    std::optional<QStringList> seeds = {};  // the start addresses
    std::optional<QString> mode = {};       // "page" or "section"
    std::optional<Scope> scope = {};
    std::optional<QMap<QString, qint64>> limits = {};  // "maxPages", "maxDepth", "concurrency", ...
    std::optional<Pages> pages = {};
    std::optional<QList<Stale>> stale = {};
    std::optional<LastRefresh> lastRefresh = {};
    std::optional<QString> error = {};

    bool operator==(const KnowledgeWebsiteStatus&) const = default;

    static std::optional<KnowledgeWebsiteStatus> fromJson(const QJsonValue& value,
                                                          JsonDecodeError* error = nullptr);

    // What an update form is filled from when the status read holds no website part: the summary's
    // start addresses and mode, and a scope of its host and include paths. Its last refresh is not
    // carried over.
    static KnowledgeWebsiteStatus fromSummary(const KnowledgeWebsiteSummary& summary);
};

constexpr RawValueTable<KnowledgeWebsiteStatus::Keys, 8> rawValueTable(KnowledgeWebsiteStatus::Keys) {
    using Keys = KnowledgeWebsiteStatus::Keys;
    return {{{Keys::seeds, "seeds"},
             {Keys::mode, "mode"},
             {Keys::scope, "scope"},
             {Keys::limits, "limits"},
             {Keys::pages, "pages"},
             {Keys::stale, "stale"},
             {Keys::lastRefresh, "lastRefresh"},
             {Keys::error, "error"}}};
}

}  // namespace quenmar
