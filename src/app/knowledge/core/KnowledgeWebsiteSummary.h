#pragma once

// The website part of a source's entry in the knowledge source list: its saved settings and the last
// refresh. Read strictly: one value of another JSON type makes the whole summary unreadable.

#include "common/RecordJson.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeWebsiteSummary {
    struct Last {
        std::optional<QString> outcome;
        std::optional<QString> finishedAt;  // an ISO 8601 time stamp as text

        bool operator==(const Last&) const = default;

        static std::optional<Last> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    std::optional<QStringList> seeds;  // the start addresses
    std::optional<QString> mode;       // "page" for a one-page source
    std::optional<QString> host;
    std::optional<QStringList> includePaths;
    std::optional<Last> lastRefresh;

    bool operator==(const KnowledgeWebsiteSummary&) const = default;

    static std::optional<KnowledgeWebsiteSummary> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
