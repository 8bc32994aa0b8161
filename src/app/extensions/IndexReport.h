#pragma once

// The texts of a Prometheus connection's metric index: a progress line of a build or refresh and its
// sentence, and the sentence of a command's final report with whether it needs the user's attention. Pure;
// numbers grouped by the given locale.

#include <QLocale>
#include <QString>

#include <optional>

namespace quenmar {

struct IndexProgress {
    QString stage;
    qint64 done = 0;
    qint64 of = 0;
    std::optional<qint64> metrics;
    std::optional<qint64> documents;
    std::optional<QString> job;
    std::optional<QString> message;

    bool operator==(const IndexProgress&) const = default;

    // A line whose "type" is exactly "progress" with "stage", "done" and "of"; none for any other line.
    static std::optional<IndexProgress> decode(const QString& line);

    // The message when there is one, else the stage's sentence.
    QString sentence(const QLocale& locale = QLocale()) const;
};

namespace IndexReport {

// The paragraph of a command's final output (trimmed; empty when the engine printed nothing). `verb`:
// "Indexed", "Refreshed", "Index" or "Cleared".
QString sentence(const QString& output, const QString& verb, const QLocale& locale = QLocale());

// True when the semantic index is partly built, not built or off.
bool needsAttention(const QString& output);

}  // namespace IndexReport

}  // namespace quenmar
