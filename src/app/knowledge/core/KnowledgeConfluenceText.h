#pragma once

// Report lines about Confluence sources: the report of an add or import run, what a run left unread, the
// Confluence lines of a source's detail, the sign-in test and the page count. Each builder gives its lines
// in order, without line feeds; callers join them. Counts are grouped for the given locale, HTTP statuses,
// identifiers, seconds and percentages are plain digits, dates follow the locale and the given time zone.

#include "app/knowledge/core/KnowledgeConfluenceInfo.h"
#include "app/knowledge/core/KnowledgeConfluenceReplies.h"
#include "app/knowledge/core/KnowledgeConfluenceResult.h"
#include "app/knowledge/core/KnowledgeSource.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace quenmar::KnowledgeConfluenceText {

// The whole report of one run; its first line is the run's one-line summary. `name` is the source's name
// as the caller shows it.
QStringList resultLines(const KnowledgeConfluenceResult& result, const QString& name,
                        const QLocale& locale = QLocale());

// "12 listed pages and the attachments of 1 page not read yet. …": for a record that leaves pages or
// attachment pages unread.
QString notReadYet(const KnowledgeConfluenceResult::StillNotRead& still, const QLocale& locale = QLocale());

// The Confluence lines of a source's detail, from `info`, else from the source's own record.
QStringList detailLines(const KnowledgeSource& source, const std::optional<KnowledgeConfluenceInfo>& info,
                        const QLocale& locale = QLocale(),
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

// The sign-in, the spaces the account sees, and the verdicts on the chosen spaces and root pages.
QStringList testLines(const KnowledgeConfluenceTest& test, const QLocale& locale = QLocale());

// The pages and attachments the wiki's search counted.
QStringList countLines(const KnowledgeConfluenceCount& count, const QLocale& locale = QLocale());

}  // namespace quenmar::KnowledgeConfluenceText
