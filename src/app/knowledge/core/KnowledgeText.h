#pragma once

// The words users read about knowledge sources: kind, size, location, embedding model, versions and
// self-test of a source, the "/knowledge" listing of an Assist conversation, notes and confirmations.
// Pure functions; dates and grouped numbers follow the given locale and time zone, everything else is
// fixed English text. None fails: absent values lead to fixed fallback words.

#include "app/conversations/core/AssistSource.h"
#include "app/knowledge/core/KnowledgeEmbeddingProfile.h"
#include "app/knowledge/core/KnowledgeSelfCheck.h"
#include "app/knowledge/core/KnowledgeSource.h"
#include "app/knowledge/core/KnowledgeSourceParts.h"
#include "app/knowledge/core/KnowledgeStatus.h"
#include "app/knowledge/core/UnverifiedFile.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace quenmar::KnowledgeText {

using VersionDetails = QMap<QString, KnowledgeVersionDetail>;

// The host of the PostgreSQL project's download server, named where documentation is downloaded from.
inline const QString postgresDownloadHost = QStringLiteral("ftp.postgresql.org");
// The PostgreSQL project's web domain, named where the documentation is built from.
inline const QString postgresWebHost = QStringLiteral("postgresql.org");

struct Confirmation {
    QString title;
    QString message;

    bool operator==(const Confirmation&) const = default;
};

// The documentation versions in display order: keys that are whole decimal numbers by value, the others
// by the locale's collation, the two runs merged by collation.
QStringList sortedKeys(const VersionDetails& details, const QLocale& locale = QLocale());

// One line per version: "16: documentation 16.4, built March 5, 2025. Update available: 16.5".
QStringList versionLines(const std::optional<VersionDetails>& details, const QLocale& locale = QLocale(),
                         const QTimeZone& zone = QTimeZone::systemTimeZone());

// "15, 16 and 17".
QString versionList(const std::optional<QStringList>& versions);

// What a source documents: "PostgreSQL 16 and 17"; "Nothing imported yet" without a name.
QString documents(const std::optional<QString>& label, const std::optional<QString>& technology,
                  const std::optional<QStringList>& versions);

// Local PostgreSQL documentation joins a conversation as soon as a PostgreSQL connection is attached.
QList<KnowledgeSource> automaticallyAttached(const QList<AssistSource>& attached,
                                             const QList<KnowledgeSource>& known);

// The "/knowledge" listing. Without a knowledge name list the automatically attached sources are listed.
QString sourcesListing(const QList<AssistSource>& attached, const std::optional<QStringList>& knowledge,
                       const QList<KnowledgeSource>& known);

// The note shown when attached documentation replaces other documentation.
QString replacementNote(const QStringList& attached, const QStringList& replaced);

// A stored time as the pane shows it: "Mar 5, 2025 at 2:14 PM"; "never" when absent; the text itself when
// it is no internet date-time.
QString lastImport(const std::optional<QString>& time, const QLocale& locale = QLocale(),
                   const QTimeZone& zone = QTimeZone::systemTimeZone());

// The question whether to build from documentation files with no published checksum.
Confirmation unverifiedConfirmation(const QList<UnverifiedFile>& files);

// "Documents", "Website", "Confluence", "Central store" or "Bundle".
QString kind(const KnowledgeSource& source);

// "12 documents, 340 sections" ("pages" for sources not made of the user's documents); "empty".
QString counts(const std::optional<qint64>& documents, const std::optional<qint64>& chunks, bool ownDocuments,
               const QLocale& locale = QLocale());

// The date alone: "March 5, 2025"; nothing for an absent, empty or unreadable time.
std::optional<QString> builtDate(const std::optional<QString>& time, const QLocale& locale = QLocale(),
                                 const QTimeZone& zone = QTimeZone::systemTimeZone());

// The retrieval self-test results and the weakest areas (five at most).
QStringList selfCheckLines(const std::optional<KnowledgeSelfCheck>& check, const QLocale& locale = QLocale(),
                           const QTimeZone& zone = QTimeZone::systemTimeZone());

// One short state word of the embedding model.
QString modelState(const std::optional<KnowledgeEmbeddingProfile>& profile,
                   const std::optional<KnowledgeSourceProfileState>& state,
                   const std::optional<bool>& fingerprintOk);

// The detail's whole "Embedding model: " line.
QString modelLine(const std::optional<KnowledgeEmbeddingProfile>& profile,
                  const std::optional<KnowledgeSourceProfileState>& state,
                  const std::optional<KnowledgeFingerprint>& fingerprint,
                  const std::optional<bool>& fingerprintOk);

// Where the source lives; `status` may be null.
QString location(const KnowledgeSource& source, const KnowledgeStatus* status);

// A source name proposed for a file: "My Notes (2024).md" gives "my-notes--2024-". May be empty.
QString proposedName(const QString& filePath);

// Whether an engine error says that the organization's privacy policy refused the request.
bool isPolicyRefusal(const QString& error);

// Whether some version could be updated.
bool hasUpdate(const std::optional<VersionDetails>& details);

// Whether an engine error says that the source was built with another embedding model.
bool isModelMismatch(const QString& error);

}  // namespace quenmar::KnowledgeText
