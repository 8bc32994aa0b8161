#pragma once

// One progress line of a streamed knowledge load (adding, importing, replacing or rebuilding a source).

#include "common/RecordJson.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeProgress {
    QString stage;                        // the step the engine is in
    qint64 done = 0;                      // units finished so far (megabytes for "download")
    qint64 of = 0;                        // units in all
    std::optional<QString> current;       // the item being worked on; shown only for "download"
    std::optional<double> rate;           // units per second
    std::optional<QStringList> warnings;  // carried, not part of the sentence

    bool operator==(const KnowledgeProgress&) const = default;

    // The record of one output line when it is a progress line ("type" exactly "progress" and the
    // record readable); nothing for result lines, other lines and lines that are not JSON.
    static std::optional<KnowledgeProgress> decode(const QString& line);

    // The one-line description the knowledge pane shows; counts grouped for the locale.
    QString sentence(const QLocale& locale = QLocale()) const;

    static std::optional<KnowledgeProgress> fromJson(const QJsonValue& value,
                                                     JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
