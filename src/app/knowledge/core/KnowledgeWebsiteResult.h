#pragma once

// The final "result" line of a website add or refresh run.

#include "app/knowledge/core/KnowledgeSelfCheck.h"
#include "app/knowledge/core/KnowledgeUnindexed.h"
#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "app/knowledge/core/KnowledgeWebsitePreview.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeWebsiteResult {
    // Page counts of the run; an absent count reads as 0.
    struct Pages {
        std::optional<qint64> indexed;
        std::optional<qint64> updated;
        std::optional<qint64> unchanged;
        std::optional<qint64> failed;
        std::optional<qint64> notRead;

        bool operator==(const Pages&) const = default;
    };

    // An address that was not read because a limit was reached or the run was stopped.
    struct NotRead {
        QString url;
        std::optional<QString> result;  // hyphenated

        bool operator==(const NotRead&) const = default;
    };

    struct Removed {
        QString page;
        std::optional<QString> evidence;  // what showed that the page is gone

        bool operator==(const Removed&) const = default;
    };

    struct Kept {
        QString page;
        std::optional<QString> reason;

        bool operator==(const Kept&) const = default;
    };

    // The removal of gone pages; its lists count only when it was requested.
    struct Reconciliation {
        std::optional<bool> requested;
        std::optional<QList<Removed>> removed;
        std::optional<QList<Kept>> keptUnknown;
        std::optional<QString> skipped;

        bool operator==(const Reconciliation&) const = default;
    };

    QString outcome;                // "stopped", "failed", "partial" or another word for a finished run
    std::optional<bool> installed;  // the run left an installed source
    std::optional<bool> isNew;      // the run was creating the source
    std::optional<Pages> pages;
    std::optional<QList<KnowledgeWebsitePage>> failedPages;
    std::optional<QList<NotRead>> notRead;
    std::optional<qint64> sections;  // sections the source holds in all
    std::optional<KnowledgeWebsiteDiscovery> discovery;
    std::optional<QList<KnowledgeWebsiteLimitReached>> limitsReached;
    std::optional<QStringList> notSeen;  // held pages this run did not reach
    std::optional<Reconciliation> reconciliation;
    std::optional<QStringList> notices;
    std::optional<QStringList> warnings;
    std::optional<KnowledgeSelfCheck> selfCheck;
    std::optional<QString> error;
    std::optional<KnowledgeUnindexed> unindexed;

    bool operator==(const KnowledgeWebsiteResult&) const = default;
};

}  // namespace quenmar
