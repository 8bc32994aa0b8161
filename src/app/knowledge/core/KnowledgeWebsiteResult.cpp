/*
 * Turns the closing JSON line of an add or refresh run into one result record.
 * KnowledgeWebsiteResult::fromJson reads the top level and lets the reader build the nested
 * records, some of them shared with the preview and the status. The three two-text entries go
 * through readEntry, while the other records read their keys themselves. In both cases the record
 * is handed out only if its reader met no failure, and a failure in a nested record reaches the
 * result that holds it.
 */
#include "app/knowledge/core/KnowledgeWebsiteResult.h"

namespace quenmar {
namespace {

// The one rule of the three small entries: a required text under the first key, an optional one under
// the second.
template <class Entry, QString Entry::*First, std::optional<QString> Entry::*Second>
std::optional<Entry> readEntry(const QJsonValue& value, JsonDecodeError* error, const QString& firstKey,
                               const QString& secondKey) {
    // The fields are fixed as template arguments but the keys arrive as ordinary texts, so the
    // compiler cannot tell whether a key belongs to its field. Each caller has to name both in the
    // same order, the required one first.
    JsonObjectReader reader(value, error);
    Entry entry;
    entry.*First = reader.text(firstKey);
    entry.*Second = reader.optionalText(secondKey);
    if (!reader.ok()) return std::nullopt;
    return entry;
}

}  // namespace

// The counts are taken as sent: they are not added up or compared with the lists beside them, and
// a missing one stays empty here, so whoever shows it has to supply the 0.
std::optional<KnowledgeWebsiteResult::Pages> KnowledgeWebsiteResult::Pages::fromJson(const QJsonValue& value,
                                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Pages pages;
    pages.indexed = reader.optionalInteger(QStringLiteral("indexed"));
    pages.updated = reader.optionalInteger(QStringLiteral("updated"));
    pages.unchanged = reader.optionalInteger(QStringLiteral("unchanged"));
    pages.failed = reader.optionalInteger(QStringLiteral("failed"));
    pages.notRead = reader.optionalInteger(QStringLiteral("notRead"));
    if (!reader.ok()) return std::nullopt;
    return pages;
}

// An entry with only its address reads; one with only a result word fails.
std::optional<KnowledgeWebsiteResult::NotRead> KnowledgeWebsiteResult::NotRead::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    return readEntry<NotRead, &NotRead::url, &NotRead::result>(value, error, QStringLiteral("url"),
                                                               QStringLiteral("result"));
}

// Evidence may be missing, but a removal that does not name its page is refused.
std::optional<KnowledgeWebsiteResult::Removed> KnowledgeWebsiteResult::Removed::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    return readEntry<Removed, &Removed::page, &Removed::evidence>(value, error, QStringLiteral("page"),
                                                                  QStringLiteral("evidence"));
}

// Same shape as a removal with other keys, and kept as its own type so that the two lists cannot
// be mixed up.
std::optional<KnowledgeWebsiteResult::Kept> KnowledgeWebsiteResult::Kept::fromJson(const QJsonValue& value,
                                                                                   JsonDecodeError* error) {
    return readEntry<Kept, &Kept::page, &Kept::reason>(value, error, QStringLiteral("page"),
                                                       QStringLiteral("reason"));
}

std::optional<KnowledgeWebsiteResult::Reconciliation> KnowledgeWebsiteResult::Reconciliation::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Reconciliation reconciliation;
    // Nothing here ties the lists to this flag: they are filled whenever they are sent, and it is
    // left to the user of the record to look at the flag first.
    reconciliation.requested = reader.optionalFlag(QStringLiteral("requested"));
    reconciliation.removed = reader.optionalRecords<Removed>(QStringLiteral("removed"));
    reconciliation.keptUnknown = reader.optionalRecords<Kept>(QStringLiteral("keptUnknown"));
    reconciliation.skipped = reader.optionalText(QStringLiteral("skipped"));
    if (!reader.ok()) return std::nullopt;
    return reconciliation;
}

std::optional<KnowledgeWebsiteResult> KnowledgeWebsiteResult::fromJson(const QJsonValue& value,
                                                                       JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsiteResult result;
    result.imported = reader.optionalText(QStringLiteral("imported"));
    // The only key required at this level, so {"outcome": "failed"} is a complete result and a run
    // that broke off early can still be reported.
    result.outcome = reader.text(QStringLiteral("outcome"));
    result.installed = reader.optionalFlag(QStringLiteral("installed"));
    result.isNew = reader.optionalFlag(QStringLiteral("isNew"));
    result.pages = reader.optionalRecord<Pages>(QStringLiteral("pages"));
    result.results = reader.optionalIntegerMap(QStringLiteral("results"));
    // Uses the page record of the preview, so each failed page must carry its "url".
    result.failedPages = reader.optionalRecords<KnowledgeWebsitePage>(QStringLiteral("failedPages"));
    // A list of addresses, not to be confused with the count of the same name inside "pages"; the
    // two are not checked against each other.
    result.notRead = reader.optionalRecords<NotRead>(QStringLiteral("notRead"));
    result.sections = reader.optionalInteger(QStringLiteral("sections"));
    result.seconds = reader.optionalNumber(QStringLiteral("seconds"));
    result.discovery = reader.optionalRecord<KnowledgeWebsiteDiscovery>(QStringLiteral("discovery"));
    result.limitsReached =
        reader.optionalRecords<KnowledgeWebsiteLimitReached>(QStringLiteral("limitsReached"));
    result.notSeen = reader.optionalTexts(QStringLiteral("notSeen"));
    result.reconciliation = reader.optionalRecord<Reconciliation>(QStringLiteral("reconciliation"));
    result.notices = reader.optionalTexts(QStringLiteral("notices"));
    result.warnings = reader.optionalTexts(QStringLiteral("warnings"));
    result.selfCheck = reader.optionalRecord<KnowledgeSelfCheck>(QStringLiteral("selfCheck"));
    // The run's own error text, read from the line. It is unrelated to the error parameter, which
    // serves failures of decoding.
    result.error = reader.optionalText(QStringLiteral("error"));
    result.unindexed = reader.optionalRecord<KnowledgeUnindexed>(QStringLiteral("unindexed"));
    if (!reader.ok()) return std::nullopt;
    return result;
}

}  // namespace quenmar
