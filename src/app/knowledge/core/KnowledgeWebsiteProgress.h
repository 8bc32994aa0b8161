#pragma once

// One progress line of a website preview, add or refresh run: the walk over the site (stage "website")
// or the retrieval check after indexing (stage "self-check").

#include "common/RecordJson.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeWebsiteProgress {
    QString stage = {};                             // "website" or "self-check"
    std::optional<QString> phase = {};              // "robots", "sitemaps", "done"; anything else reads pages
    qint64 done = 0;                                // pages read, or checks done
    qint64 of = 0;                                  // addresses found so far, or checks in all
    std::optional<QString> current = {};            // the item in hand
    std::optional<double> rate = {};                // pages per second
    std::optional<QStringList> warnings = {};       // notes about the run so far
    std::optional<qint64> requests = {};            // held, never shown
    std::optional<qint64> downloadedBytes = {};     // held, never shown
    std::optional<QStringList> limitsReached = {};  // names of the limits reached so far

    bool operator==(const KnowledgeWebsiteProgress&) const = default;

    // The record of one output line when it reads strictly and its stage is "website" or "self-check";
    // nothing otherwise. The line's "type" plays no part.
    static std::optional<KnowledgeWebsiteProgress> decode(const QString& line);

    // The sheet's status sentence: counts grouped for the locale, the rate always with a full stop.
    QString sentence(const QLocale& locale = QLocale()) const;

    static std::optional<KnowledgeWebsiteProgress> fromJson(const QJsonValue& value,
                                                            JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
