#pragma once

// Lines that show an unindexed-sections report. The caller names the holders with its unit word:
// "document" for document sources, "page" for websites and Confluence.

#include "app/knowledge/core/KnowledgeUnindexed.h"

#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar::KnowledgeUnindexedText {

// The sections that are not searchable: a count line, then each section with its reason.
QStringList lines(const std::optional<KnowledgeUnindexed>& report, const QString& unit,
                  const QLocale& locale = QLocale());

// One line (and a reason line) per document kept in its earlier version.
QStringList preservedLines(const std::optional<KnowledgeUnindexed>& report,
                           const QLocale& locale = QLocale());

// The report under "unindexed" of a load result read as plain JSON: `lines` then `preservedLines`;
// nothing when there is no readable report.
QStringList resultLines(const QJsonObject& result, const QString& unit, const QLocale& locale = QLocale());

}  // namespace quenmar::KnowledgeUnindexedText
