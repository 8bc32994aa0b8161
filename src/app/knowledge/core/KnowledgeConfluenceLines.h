#pragma once

// The output lines of a Confluence run as they arrive: its answer ("test", "count" or "result") kept for
// the end of the run, its Confluence and self-check progress turned into records, everything else (other
// stages, engine warnings in plain text) dropped.

#include "app/knowledge/core/KnowledgeRunLines.h"
#include "common/RawValues.h"
#include "common/RecordJson.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace quenmar {

struct KnowledgeConfluenceProgress {
    enum class Keys { stage, phase, done, of, current };

    QString stage;                 // "confluence" (reading the wiki) or "self-check"
    std::optional<QString> phase;  // "listing", "attachments", "done" or another word
    std::optional<qint64> done;
    std::optional<qint64> of;
    std::optional<QString> current;  // what is being read, shown on a line of its own

    bool operator==(const KnowledgeConfluenceProgress&) const = default;

    // The progress of a line of the "confluence" or "self-check" stage; nothing for any other line.
    static std::optional<KnowledgeConfluenceProgress> decode(const QString& line);

    // "Reading pages: 3 of 10"; counts grouped for the locale.
    QString sentence(const QLocale& locale = QLocale()) const;

    // Fails only without a text "stage"; every other member that cannot be read is absent.
    static std::optional<KnowledgeConfluenceProgress> fromJson(const QJsonValue& value,
                                                               JsonDecodeError* error = nullptr);
};

// One per run; shared between the thread that reads the engine's output and the session.
class KnowledgeConfluenceLines final : public KnowledgeRunLines {
public:
    // Keeps an answer line as the run's final line (and gives nothing), or gives the line's progress, or
    // nothing.
    std::optional<KnowledgeConfluenceProgress> take(const QString& line);

    // A JSON object whose "type" is a text naming an answer: "test", "count" or "result".
    static bool isAnswer(const QString& line);
};

constexpr RawValueTable<KnowledgeConfluenceProgress::Keys, 5> rawValueTable(
    KnowledgeConfluenceProgress::Keys) {
    using Keys = KnowledgeConfluenceProgress::Keys;
    return {{{Keys::stage, "stage"},
             {Keys::phase, "phase"},
             {Keys::done, "done"},
             {Keys::of, "of"},
             {Keys::current, "current"}}};
}

}  // namespace quenmar
