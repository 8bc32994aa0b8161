/*
 * Turns decoded website records into ready-made English report lines. The preview, run and detail
 * reports each fill a string list from top to bottom, so the order of the code is the order on
 * screen. They share helpers for plurals, limits, notes and unfinished discovery, and keep no
 * state between calls apart from constant label tables. An absent optional value either drops its
 * line or is replaced by a fallback word or a zero, and which of the two applies is decided at
 * each place.
 */
#include "app/knowledge/core/KnowledgeWebsiteText.h"

#include "app/knowledge/core/KnowledgeText.h"
#include "app/knowledge/core/KnowledgeUnindexedText.h"
#include "app/knowledge/core/WholeNumber.h"

#include <QHash>

namespace quenmar::KnowledgeWebsiteText {

namespace {

// n grouped, a blank and the word: "1 page", "2 pages", "3 addresses".
QString plural(qint64 count, const QString& word, const QLocale& locale) {
    // Zero takes the plural too, as in "0 pages". The ending is chosen from a final "s" alone,
    // which suits the words used here (page, section, address, question); a word such as "entry"
    // would need a rule of its own.
    QString text = locale.toString(count) + QLatin1Char(' ') + word;
    if (count != 1) text += word.endsWith(QLatin1Char('s')) ? QStringLiteral("es") : QStringLiteral("s");
    return text;
}

// Digits without grouping, whatever the locale: 1200 gives "1200", where plural() gives "1,200
// pages" in a US English locale.
QString plain(qint64 count) {
    return QString::number(count);
}

// The engine's hyphenated words read with blanks ("not-modified" gives "not modified").
QString unhyphenated(QString word) {
    // The word is taken by value because replace() edits in place; this way a map key or record
    // field given by the caller stays as it was.
    return word.replace(QLatin1Char('-'), QLatin1Char(' '));
}

QString limitLabel(const QString& key) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("maxPages"), QStringLiteral("the page limit")},
        {QStringLiteral("maxDepth"), QStringLiteral("the link depth limit")},
        {QStringLiteral("maxRequests"), QStringLiteral("the request limit")},
        {QStringLiteral("maxSeconds"), QStringLiteral("the time limit")},
        {QStringLiteral("maxTotalDownloadBytes"), QStringLiteral("the download limit")},
        {QStringLiteral("maxTotalDecodedBytes"), QStringLiteral("the size limit")},
        {QStringLiteral("maxSitemaps"), QStringLiteral("the sitemap limit")},
        {QStringLiteral("maxDiscovered"), QStringLiteral("the address limit")},
    };
    // A key without a label is shown as it came, so a limit missing from the table still yields a
    // readable line instead of an empty name.
    return labels.value(key, key);
}

std::optional<QString> excludedLine(const std::optional<QMap<QString, KnowledgeWebsiteExcluded>>& excluded,
                                    const QLocale& locale) {
    // An absent map and an empty one both give nullopt, which lets the caller drop the line
    // instead of printing "Left out: " with nothing behind it.
    if (!excluded || excluded->isEmpty()) return std::nullopt;
    QStringList parts;
    // The map keeps its reasons in ascending order.
    for (auto it = excluded->begin(); it != excluded->end(); ++it) {
        // One part per reason: a key "other-host" with count 3 and a first example E gives "3
        // addresses other host (for example E)". Only the first example is quoted, and a missing
        // count reads as 0.
        QString part = plural(it->count.value_or(0), QStringLiteral("address"), locale) + QLatin1Char(' ') +
                       unhyphenated(it.key());
        if (it->examples && !it->examples->isEmpty()) {
            part += QStringLiteral(" (for example ") + it->examples->first() + QLatin1Char(')');
        }
        parts.append(part);
    }
    return QStringLiteral("Left out: ") + parts.join(QStringLiteral("; "));
}

void appendNotes(QStringList& lines, const std::optional<QStringList>& notices,
                 const std::optional<QStringList>& warnings) {
    // Notices come before warnings, and both get the same "Note: " prefix, so the order is all
    // that tells them apart in the report.
    for (const std::optional<QStringList>& notes : {notices, warnings}) {
        for (const QString& note : notes.value_or(QStringList{}))
            lines.append(QStringLiteral("Note: ") + note);
    }
}

void appendLimitLines(QStringList& lines, const std::optional<QList<KnowledgeWebsiteLimitReached>>& limits,
                      const QLocale& locale, const QString& lead = {}) {
    // The lead goes in front of the whole limit line: "Last refresh: " gives "Last refresh: Limit
    // reached: the page limit (500)". An absent list is read as an empty one and adds nothing.
    for (const KnowledgeWebsiteLimitReached& limit : limits.value_or(QList<KnowledgeWebsiteLimitReached>{})) {
        lines.append(lead + limitLine(limit, locale));
    }
}

// One line per reason of a discovery that did not complete (`complete` false, not absent).
void appendIncompleteDiscovery(QStringList& lines, const std::optional<KnowledgeWebsiteDiscovery>& discovery,
                               const QString& lead) {
    // An absent optional compares unequal to false, so it returns here along with true. A
    // discovery marked incomplete but without reasons adds no line either, since the loop below
    // then has nothing to walk.
    if (!discovery || discovery->complete != false) return;
    for (const QString& reason : discovery->reasons.value_or(QStringList{})) lines.append(lead + reason);
}

// The count phrase of a run's headline: "12 pages added, 3 updated, 40 unchanged, 2 could not be read".
QString countPhrase(const std::optional<KnowledgeWebsiteResult::Pages>& pages, const QLocale& locale) {
    // Without page counts every number reads as 0, giving "0 pages added, 0 updated, 0 unchanged".
    // Those three are always named, while failed and unread pages appear only above zero.
    const KnowledgeWebsiteResult::Pages counts = pages.value_or(KnowledgeWebsiteResult::Pages{});
    QString phrase = plural(counts.indexed.value_or(0), QStringLiteral("page"), locale) +
                     QStringLiteral(" added, ") + plain(counts.updated.value_or(0)) +
                     QStringLiteral(" updated, ") + plain(counts.unchanged.value_or(0)) +
                     QStringLiteral(" unchanged");
    // A value above zero also proves that the optional is filled, which is what makes the
    // dereference in the next statement valid.
    if (counts.failed.value_or(0) > 0)
        phrase += QStringLiteral(", ") + plain(*counts.failed) + QStringLiteral(" could not be read");
    if (counts.notRead.value_or(0) > 0)
        phrase += QStringLiteral(", ") + plain(*counts.notRead) + QStringLiteral(" not read");
    return phrase;
}

// Picks the summary sentence by the outcome word. Any word other than "stopped", "failed" and
// "partial" falls through to the last return and reads as a finished run, so a new kind of outcome
// needs its own branch before it.
QString headline(const KnowledgeWebsiteResult& result, const QString& name, const QLocale& locale) {
    const QString sectionsInAll =
        plural(result.sections.value_or(0), QStringLiteral("section"), locale) + QStringLiteral(" in all");
    if (result.outcome == QStringLiteral("stopped")) {
        // Only an explicit false means that nothing was kept; an absent value goes on to the
        // sentence about finished pages. Likewise, "was not created" needs isNew to be explicitly
        // true, otherwise the source is called unchanged.
        if (result.installed == false) {
            return QStringLiteral("Stopped before any page was kept. ") + name + QLatin1Char(' ') +
                   (result.isNew == true ? QStringLiteral("was not created")
                                         : QStringLiteral("is unchanged")) +
                   QLatin1Char('.');
        }
        return QStringLiteral("Stopped. ") + name + QStringLiteral(" keeps the pages that were finished (") +
               countPhrase(result.pages, locale) +
               QStringLiteral(
                   "); each page is added whole or not at all, and nothing was removed. Refresh to "
                   "continue: unchanged pages are skipped.");
    }
    if (result.outcome == QStringLiteral("failed")) {
        return name + QStringLiteral(" was not changed by this run: ") +
               result.error.value_or(QStringLiteral("no page could be read")) + QLatin1Char('.');
    }
    if (result.outcome == QStringLiteral("partial")) {
        // "Listed below" is a promise that resultLines keeps by putting failed and unread pages,
        // limits and discovery reasons after this line.
        return name + QStringLiteral(" is partly done: ") + countPhrase(result.pages, locale) +
               QStringLiteral(", ") + sectionsInAll + QStringLiteral(". What is missing is listed below.");
    }
    return name + QStringLiteral(" now has ") + countPhrase(result.pages, locale) + QStringLiteral("; ") +
           sectionsInAll + QLatin1Char('.');
}

}  // namespace

QString limitLine(const KnowledgeWebsiteLimitReached& limit, const QLocale& locale) {
    QString line = QStringLiteral("Limit reached: ") + limitLabel(limit.limit);
    // The number is shown without a unit, byte limits included: maxTotalDownloadBytes with 5000000
    // reads "the download limit (5,000,000)" in a US English locale. Without a value the brackets
    // are left out.
    if (limit.value) line += QStringLiteral(" (") + locale.toString(*limit.value) + QLatin1Char(')');
    return line;
}

// Only the heading and the "Pages: " line are unconditional, so a preview with no optional part
// filled still gives two lines. The address list comes last because it has one line per page and
// can be long.
QStringList previewLines(const KnowledgeWebsitePreview& preview, const QLocale& locale) {
    QStringList lines{QStringLiteral("Preview of ") + preview.url + QStringLiteral(": ") + preview.outcome +
                      QStringLiteral(". Nothing was indexed and no index changed.")};
    if (preview.scope) {
        for (const QString& rule : preview.scope->effective.value_or(QStringList{})) {
            lines.append(QStringLiteral("Scope: ") + rule);
        }
    }
    if (const std::optional<KnowledgeWebsiteEmbedding>& embedding = preview.embedding) {
        // Only an explicit true counts as sending. The note is tied to the same flag, so it is not
        // shown beside the sentence that says no text leaves the computer.
        const bool sends = embedding->sendsPassages == true;
        lines.append(QStringLiteral("Embedding: ") +
                     embedding->destination.value_or(QStringLiteral("not configured")) +
                     (sends ? QStringLiteral(". Page text would be sent there.")
                            : QStringLiteral(". No page text leaves this computer for embedding.")));
        if (sends && embedding->note) lines.append(*embedding->note);
    }
    // The state carries the line: a rule group without a state prints nothing.
    if (preview.robots && preview.robots->state) {
        QString line = QStringLiteral("robots.txt: ") + *preview.robots->state;
        if (preview.robots->group)
            line += QStringLiteral(" (rules for ") + *preview.robots->group + QLatin1Char(')');
        lines.append(line);
    }
    // A missing map or key counts as 0. With "readable" 12 and "discovered" 40 the line begins
    // "Pages: 12 pages readable of 40 addresses found."
    const QMap<QString, qint64> counts = preview.counts.value_or(QMap<QString, qint64>{});
    lines.append(
        QStringLiteral("Pages: ") +
        plural(counts.value(QStringLiteral("readable"), 0), QStringLiteral("page"), locale) +
        QStringLiteral(" readable of ") +
        plural(counts.value(QStringLiteral("discovered"), 0), QStringLiteral("address"), locale) +
        QStringLiteral(" found. This is what the walk found within the limits, not a count of the site."));
    // Stricter than appendIncompleteDiscovery: here an absent `complete` also counts as
    // incomplete, and the reasons share one line, as in "Discovery is incomplete: a; b", instead
    // of taking one each.
    if (preview.discovery && preview.discovery->complete != true) {
        const QStringList reasons = preview.discovery->reasons.value_or(QStringList{});
        lines.append(QStringLiteral("Discovery is incomplete") +
                     (reasons.isEmpty() ? QStringLiteral(".")
                                        : QStringLiteral(": ") + reasons.join(QStringLiteral("; "))));
    }
    if (const std::optional<QString> excluded = excludedLine(preview.excluded, locale))
        lines.append(*excluded);
    appendLimitLines(lines, preview.limitsReached, locale);
    appendNotes(lines, preview.notices, preview.warnings);
    if (preview.error) lines.append(QStringLiteral("Problem: ") + *preview.error);
    if (preview.pages && !preview.pages->isEmpty()) {
        lines.append(QStringLiteral("Addresses found:"));
        for (const KnowledgeWebsitePage& page : *preview.pages) {
            // The result word keeps its hyphens here, unlike in the run report, and "?" stands for
            // a missing one.
            QString line = QStringLiteral("  ") + page.result.value_or(QStringLiteral("?")) +
                           QStringLiteral("  ") + page.url;
            if (page.reason) line += QStringLiteral(" (") + *page.reason + QLatin1Char(')');
            lines.append(line);
        }
    }
    return lines;
}

QStringList resultLines(const KnowledgeWebsiteResult& result, const QString& name, const QLocale& locale) {
    // The headline has to stay the first entry, since the header promises a one-line summary
    // there; everything after it is detail.
    QStringList lines{headline(result, name, locale)};
    lines += KnowledgeUnindexedText::lines(result.unindexed, QStringLiteral("page"), locale);
    lines += KnowledgeUnindexedText::preservedLines(result.unindexed, locale);
    for (const KnowledgeWebsitePage& page : result.failedPages.value_or(QList<KnowledgeWebsitePage>{})) {
        // Built up in steps: page P with result "too-large", reason R and a wait of 30 gives
        // "Could not read P: too large (R); asked to wait 30 s. An earlier copy, if there is one,
        // is kept." The full stop is added last because the reason and the wait are optional.
        QString line = QStringLiteral("Could not read ") + page.url + QStringLiteral(": ") +
                       unhyphenated(page.result.value_or(QStringLiteral("failed")));
        if (page.reason) line += QStringLiteral(" (") + *page.reason + QLatin1Char(')');
        if (page.retryAfterSeconds)
            line +=
                QStringLiteral("; asked to wait ") + plain(*page.retryAfterSeconds) + QStringLiteral(" s");
        lines.append(line + QStringLiteral(". An earlier copy, if there is one, is kept."));
    }
    if (result.notRead && !result.notRead->isEmpty()) {
        lines.append(plural(result.notRead->size(), QStringLiteral("address"), locale) +
                     QStringLiteral(" not read (a limit or a stop):"));
        for (const KnowledgeWebsiteResult::NotRead& address : *result.notRead) {
            lines.append(QStringLiteral("  ") +
                         unhyphenated(address.result.value_or(QStringLiteral("not read"))) +
                         QStringLiteral("  ") + address.url);
        }
    }
    appendLimitLines(lines, result.limitsReached, locale);
    appendIncompleteDiscovery(lines, result.discovery, QStringLiteral("Discovery incomplete: "));
    // Removal and the hint about unreached pages exclude each other. Once removal was requested,
    // the removed and kept pages are listed and notSeen is ignored, even if it holds pages;
    // otherwise only the number of unreached pages is given.
    if (result.reconciliation && result.reconciliation->requested == true) {
        const KnowledgeWebsiteResult::Reconciliation& reconciliation = *result.reconciliation;
        for (const KnowledgeWebsiteResult::Removed& removed :
             reconciliation.removed.value_or(QList<KnowledgeWebsiteResult::Removed>{})) {
            QString line = QStringLiteral("Removed ") + removed.page;
            if (removed.evidence) line += QStringLiteral(" (") + *removed.evidence + QLatin1Char(')');
            lines.append(line);
        }
        for (const KnowledgeWebsiteResult::Kept& kept :
             reconciliation.keptUnknown.value_or(QList<KnowledgeWebsiteResult::Kept>{})) {
            lines.append(QStringLiteral("Kept ") + kept.page + QStringLiteral(": ") +
                         kept.reason.value_or(QStringLiteral("no evidence it is gone")));
        }
        if (reconciliation.skipped) lines.append(*reconciliation.skipped);
    } else if (result.notSeen && !result.notSeen->isEmpty()) {
        // The text quotes an option by its label, so the two have to be changed together.
        lines.append(
            plural(result.notSeen->size(), QStringLiteral("page"), locale) +
            QStringLiteral(" held but not reached this time. Nothing is removed unless you tick Remove pages "
                           "that are gone."));
    }
    // The count is the base of both percentages, so without it the whole line is dropped.
    if (result.selfCheck && result.selfCheck->count) {
        lines.append(QStringLiteral("Retrieval check: right section first for ") +
                     percentDigits(result.selfCheck->hitAt1) + QStringLiteral("%, in the top 5 for ") +
                     percentDigits(result.selfCheck->hitAt5) + QStringLiteral("% (") +
                     plural(*result.selfCheck->count, QStringLiteral("question"), locale) +
                     QStringLiteral(" made from the headings)."));
    }
    appendNotes(lines, result.notices, result.warnings);
    return lines;
}

QStringList detailLines(const KnowledgeSource& source, const std::optional<KnowledgeWebsiteStatus>& status,
                        const QLocale& locale, const QTimeZone& zone) {
    const std::optional<KnowledgeWebsiteSummary>& summary = source.website;
    // Chooses per value, not per record: if the status has a mode but no seeds, the mode comes
    // from the status and the seeds from the summary. A list that is present but empty counts as a
    // value and keeps the summary from being asked. Both functions must return the same optional
    // type.
    const auto fromEither = [&](auto fromStatus, auto fromSummary) {
        auto value = status ? fromStatus(*status) : std::nullopt;
        if (!value && summary) value = fromSummary(*summary);
        return value;
    };
    const std::optional<QStringList> seeds =
        fromEither([](const KnowledgeWebsiteStatus& s) { return s.seeds; },
                   [](const KnowledgeWebsiteSummary& s) { return s.seeds; });
    const std::optional<QString> mode = fromEither([](const KnowledgeWebsiteStatus& s) { return s.mode; },
                                                   [](const KnowledgeWebsiteSummary& s) { return s.mode; });
    const std::optional<QStringList> includePaths = fromEither(
        [](const KnowledgeWebsiteStatus& s) { return s.scope ? s.scope->includePaths : std::nullopt; },
        [](const KnowledgeWebsiteSummary& s) { return s.includePaths; });
    // The outcome and end time of the last refresh, from whichever record has one.
    const std::optional<KnowledgeWebsiteSummary::Last> lastRefresh = fromEither(
        [](const KnowledgeWebsiteStatus& s) -> std::optional<KnowledgeWebsiteSummary::Last> {
            // Outcome and end time move as a pair, so they are never mixed from two refreshes. If
            // the status has a refresh record, even one with both fields absent, the summary's is
            // not used.
            if (!s.lastRefresh) return std::nullopt;
            return KnowledgeWebsiteSummary::Last{s.lastRefresh->outcome, s.lastRefresh->finishedAt};
        },
        [](const KnowledgeWebsiteSummary& s) { return s.lastRefresh; });

    QStringList lines;
    if (seeds && !seeds->isEmpty()) {
        QString line = QStringLiteral("Website: ") + seeds->join(QStringLiteral(", "));
        // Mode "page" wins over include paths. In any other mode, or with none, a path list such
        // as "/docs" gives " (section /docs)", and without paths the addresses stand alone.
        if (mode == QStringLiteral("page")) {
            line += QStringLiteral(" (one page)");
        } else if (includePaths && !includePaths->isEmpty()) {
            line +=
                QStringLiteral(" (section ") + includePaths->join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        lines.append(line);
    }
    if (lastRefresh) {
        lines.append(QStringLiteral("Last refresh: ") +
                     lastRefresh->outcome.value_or(QStringLiteral("unknown")) + QStringLiteral(", ") +
                     KnowledgeText::lastImport(lastRefresh->finishedAt, locale, zone));
    }
    // All that follows exists only in the status, and the code below dereferences it without
    // another test, so this return must stay ahead of it.
    if (!status) return lines;

    if (status->pages && status->pages->states && !status->pages->states->isEmpty()) {
        static const std::pair<QString, QString> stateLabels[] = {
            {QStringLiteral("indexed"), QStringLiteral("indexed")},
            {QStringLiteral("missing"), QStringLiteral("missing (kept; the site said 404 or 410)")},
            {QStringLiteral("not-indexed"), QStringLiteral("not indexed")},
            {QStringLiteral("stale"), QStringLiteral("stale (kept; the last read failed)")},
        };
        const QMap<QString, qint64>& states = *status->pages->states;
        QStringList parts;
        // The table, not the map, sets order and wording: "stale" 2 and "indexed" 12 give "Pages:
        // 12 indexed, 2 stale (kept; the last read failed)". A state word outside the table is not
        // shown, so a new one needs an entry.
        for (const auto& [state, label] : stateLabels) {
            const auto count = states.constFind(state);
            if (count != states.constEnd()) parts.append(locale.toString(*count) + QLatin1Char(' ') + label);
        }
        lines.append(QStringLiteral("Pages: ") + parts.join(QStringLiteral(", ")));
    }
    if (status->limits) {
        const QMap<QString, qint64>& limits = *status->limits;
        lines.append(QStringLiteral("Limits: up to ") +
                     locale.toString(limits.value(QStringLiteral("maxPages"), 0)) +
                     QStringLiteral(" pages, ") + plain(limits.value(QStringLiteral("maxDepth"), 0)) +
                     QStringLiteral(" links deep, ") + plain(limits.value(QStringLiteral("concurrency"), 0)) +
                     QStringLiteral(" requests at once"));
    }
    // Reads the status's own refresh record, not the merged value above, which holds just outcome
    // and end time.
    if (const std::optional<KnowledgeWebsiteStatus::LastRefresh>& last = status->lastRefresh) {
        appendLimitLines(lines, last->limitsReached, locale, QStringLiteral("Last refresh: "));
        if (last->unindexed && last->unindexed->preservedCount > 0) {
            lines.append(QStringLiteral("Last refresh kept the earlier version of ") +
                         plural(last->unindexed->preservedCount, QStringLiteral("page"), locale));
        }
        appendIncompleteDiscovery(lines, last->discovery,
                                  QStringLiteral("Last refresh, discovery incomplete: "));
    }
    for (const KnowledgeWebsiteStatus::Stale& stale :
         status->stale.value_or(QList<KnowledgeWebsiteStatus::Stale>{})) {
        // The bracket opened here is closed only when the line is appended, after the optional
        // reason and time: result "fetch-failed" with reason R gives "(fetch failed, R)".
        QString line = QStringLiteral("Not refreshed: ") + stale.page + QStringLiteral(" (") +
                       unhyphenated(stale.result.value_or(QStringLiteral("unknown")));
        if (stale.reason) line += QStringLiteral(", ") + *stale.reason;
        if (stale.lastSuccessAt) {
            line +=
                QStringLiteral("; last read ") + KnowledgeText::lastImport(stale.lastSuccessAt, locale, zone);
        }
        lines.append(line + QLatin1Char(')'));
    }
    if (status->error) lines.append(QStringLiteral("Website state: ") + *status->error);
    return lines;
}

}  // namespace quenmar::KnowledgeWebsiteText
