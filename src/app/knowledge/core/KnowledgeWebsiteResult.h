#pragma once

// The final "result" line of a website add or refresh run. Read strictly: a present key of another JSON
// type, at any depth, makes the whole line unreadable; only the limit records inside are read leniently.

#include "app/knowledge/core/KnowledgeSelfCheck.h"
#include "app/knowledge/core/KnowledgeUnindexed.h"
#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "app/knowledge/core/KnowledgeWebsitePreview.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeWebsiteResult {
    // Page counts of the run; an absent count reads as 0.
    struct Pages {
        std::optional<qint64> indexed = {};
        std::optional<qint64> updated = {};
        std::optional<qint64> unchanged = {};
        std::optional<qint64> failed = {};
        std::optional<qint64> notRead = {};

        bool operator==(const Pages&) const = default;

        static std::optional<Pages> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // An address that was not read because a limit was reached or the run was stopped.
    struct NotRead {
        QString url = {};
        std::optional<QString> result = {};  // hyphenated

        bool operator==(const NotRead&) const = default;

        static std::optional<NotRead> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct Removed {
        QString page = {};
        std::optional<QString> evidence = {};  // what showed that the page is gone

        bool operator==(const Removed&) const = default;

        static std::optional<Removed> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct Kept {
        QString page = {};
        std::optional<QString> reason = {};

        bool operator==(const Kept&) const = default;

        static std::optional<Kept> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // The removal of gone pages; its lists count only when it was requested.
    struct Reconciliation {
        std::optional<bool> requested = {};
        std::optional<QList<Removed>> removed = {};
        std::optional<QList<Kept>> keptUnknown = {};
        std::optional<QString> skipped = {};

        bool operator==(const Reconciliation&) const = default;

        static std::optional<Reconciliation> fromJson(const QJsonValue& value,
                                                      JsonDecodeError* error = nullptr);
    };

    std::optional<QString> imported = {};  // held, never shown
    QString outcome = {};                // "stopped", "failed", "partial" or another word for a finished run
    std::optional<bool> installed = {};  // the run left an installed source
    std::optional<bool> isNew = {};      // the run was creating the source
    std::optional<Pages> pages = {};
    std::optional<QMap<QString, qint64>> results = {};  // page count by result word; held, never shown
    std::optional<QList<KnowledgeWebsitePage>> failedPages = {};
    std::optional<QList<NotRead>> notRead = {};
    std::optional<qint64> sections = {};  // sections the source holds in all
    std::optional<double> seconds = {};   // held, never shown
    std::optional<KnowledgeWebsiteDiscovery> discovery = {};
    std::optional<QList<KnowledgeWebsiteLimitReached>> limitsReached = {};
    std::optional<QStringList> notSeen = {};  // held pages this run did not reach
    std::optional<Reconciliation> reconciliation = {};
    std::optional<QStringList> notices = {};
    std::optional<QStringList> warnings = {};
    std::optional<KnowledgeSelfCheck> selfCheck = {};
    std::optional<QString> error = {};
    std::optional<KnowledgeUnindexed> unindexed = {};

    bool operator==(const KnowledgeWebsiteResult&) const = default;

    static std::optional<KnowledgeWebsiteResult> fromJson(const QJsonValue& value,
                                                          JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
