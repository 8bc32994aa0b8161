#pragma once

// Report lines about website sources: the preview report, the report of an add or refresh run, the
// website lines of a source's detail, and the line for one limit that stopped a run. Lines carry no line
// feeds. Grouped numbers follow the given locale; dates its locale and the given time zone.

#include "app/knowledge/core/KnowledgeSource.h"
#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "app/knowledge/core/KnowledgeWebsitePreview.h"
#include "app/knowledge/core/KnowledgeWebsiteResult.h"
#include "app/knowledge/core/KnowledgeWebsiteStatus.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace quenmar::KnowledgeWebsiteText {

// "Limit reached: the page limit (500)".
QString limitLine(const KnowledgeWebsiteLimitReached& limit, const QLocale& locale = QLocale());

QStringList previewLines(const KnowledgeWebsitePreview& preview, const QLocale& locale = QLocale());

// The first line is a one-line summary; `name` is the source's name as the sheet shows it.
QStringList resultLines(const KnowledgeWebsiteResult& result, const QString& name,
                        const QLocale& locale = QLocale());

// The source's website summary stands in for the status where the status lacks a value.
QStringList detailLines(const KnowledgeSource& source, const std::optional<KnowledgeWebsiteStatus>& status,
                        const QLocale& locale = QLocale(),
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace quenmar::KnowledgeWebsiteText
