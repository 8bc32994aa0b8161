/*
 * Builds the plain English lines shown for a Confluence run, a saved source, a sign-in check and a
 * page count. Small helpers make fragments such as a counted noun or a bracketed reason, and the
 * append helpers add whole lines to a shared list, or nothing when their data is absent. The four
 * public functions at the end call them in the order the reader sees. Counts are grouped for the
 * locale, while HTTP statuses and waiting times are written as bare digits.
 */
#include "app/knowledge/core/KnowledgeConfluenceText.h"

#include "app/knowledge/core/KnowledgeText.h"
#include "app/knowledge/core/KnowledgeUnindexedText.h"
#include "app/knowledge/core/KnowledgeWebsiteText.h"
#include "app/knowledge/core/WholeNumber.h"

#include <algorithm>
#include <limits>

namespace quenmar::KnowledgeConfluenceText {

namespace {

using Result = KnowledgeConfluenceResult;
using Item = KnowledgeConfluenceItem;

// The count grouped for the locale, a blank and the noun, with "s" unless the count is exactly 1.
QString counted(qint64 count, const QString& noun, const QLocale& locale) {
    // The "s" goes after the whole phrase, so `noun` must end in a word with a regular plural: 2
    // with "listed page" gives "2 listed pages", and 0 takes the plural too.
    return locale.toString(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// "(" + text + ")" after a blank, or nothing.
QString inParentheses(const std::optional<QString>& text) {
    return text ? QStringLiteral(" (") + *text + QLatin1Char(')') : QString();
}

// Words the counts for pages and attachments alike, as a fragment without a full stop that callers
// place inside their own sentence. With 3 added, 12 unchanged, 1 removed and 2 failed it gives "3
// added, 0 changed, 12 unchanged, 1 removed, 2 could not be read".
QString countsSentence(const std::optional<Result::Counts>& counts, const QLocale& locale) {
    if (!counts) return QStringLiteral("nothing read");
    QString sentence = locale.toString(counts->added) + QStringLiteral(" added, ") +
                       locale.toString(counts->changed) + QStringLiteral(" changed, ") +
                       locale.toString(counts->unchanged) + QStringLiteral(" unchanged, ") +
                       locale.toString(counts->removed) + QStringLiteral(" removed");
    // The first four counts appear even at zero; these three are mentioned only when above zero,
    // so an untroubled run has a short sentence.
    const auto addIfAny = [&sentence, &locale](qint64 count, const char* what) {
        if (count > 0) sentence += QStringLiteral(", ") + locale.toString(count) + QLatin1String(what);
    };
    addIfAny(counts->failed, " could not be read");
    addIfAny(counts->empty, " with no text");
    addIfAny(counts->notRead, " not reached");
    return sentence;
}

// The prefix brings its own trailing blank and the suffix its own punctuation. A page "Home" with
// the reason "timeout" and a wait of 30 gives "Could not read Home (timeout); asked to wait 30 s"
// and then the suffix.
QString itemLine(const QString& prefix, const Item& item, const QString& suffix) {
    QString line = prefix + item.label();
    if (item.url) line += QLatin1Char(' ') + *item.url;
    line += inParentheses(item.reason) + inParentheses(item.evidence);
    if (item.retryAfterSeconds) {
        line += QStringLiteral("; asked to wait ") + QString::number(*item.retryAfterSeconds) +
                QStringLiteral(" s");
    }
    return line + suffix;
}

// Picks the opening sentence by the exact outcome word. Any word other than the three tested falls
// through to the sentence for a finished run, so a new kind of outcome needs its own branch before
// that.
QString headline(const Result& result, const QString& name, const QLocale& locale) {
    const QString pages = countsSentence(result.pages, locale);
    const QString sectionsInAll =
        counted(result.sections.value_or(0), QStringLiteral("section"), locale) + QStringLiteral(" in all");
    if (result.outcome == QStringLiteral("stopped")) {
        // Comparing the optional with true makes an absent flag count as not installed, so the
        // text claims that pages were kept only when the run said so.
        if (result.installed != true) {
            return QStringLiteral("Stopped before any page was kept. ") + name + QLatin1Char(' ') +
                   (result.isNew == true ? QStringLiteral("was not created")
                                         : QStringLiteral("is unchanged")) +
                   QLatin1Char('.');
        }
        return QStringLiteral("Stopped. ") + name + QStringLiteral(" keeps the pages that were finished (") +
               pages +
               QStringLiteral(
                   "); each page is added whole or not at all, and nothing was removed. Continue reads the "
                   "rest: "
                   "unchanged pages are skipped.");
    }
    if (result.outcome == QStringLiteral("failed")) {
        const QString error = result.error.value_or(QStringLiteral("no page could be read"));
        // The error may already end its own sentence, so the full stop is added only when missing:
        // "timeout" becomes "timeout." and "No access." stays as it is.
        return name + QStringLiteral(" was not changed by this run: ") + error +
               (error.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    }
    if (result.outcome == QStringLiteral("partial")) {
        // This promises details further down, so the headline has to stay ahead of the lines for
        // spaces, items and limits.
        return name + QStringLiteral(" is partly done: ") + pages + QStringLiteral(", ") + sectionsInAll +
               QStringLiteral(". What is missing is listed below.");
    }
    return name + QStringLiteral(" now has pages: ") + pages + QStringLiteral("; ") + sectionsInAll +
           QLatin1Char('.');
}

// The unread attachments by type, most first, then by type name; their sum saturates rather than
// overflowing on counts no wiki has.
QString typesNotReadLine(const QMap<QString, qint64>& types, const QLocale& locale) {
    // A map can't be ordered by its values, so the entries are copied into a list that can be
    // sorted by count.
    QList<std::pair<QString, qint64>> entries;
    qint64 total = 0;
    for (auto it = types.begin(); it != types.end(); ++it) {
        entries.append({it.key(), it.value()});
        // The builtin stores the wrapped sum in `total` even when it reports overflow, so the
        // value must be replaced. Overflow needs both addends to have the same sign, which is why
        // the sign of the last one tells which end to clamp to.
        if (__builtin_add_overflow(total, it.value(), &total)) {
            total = it.value() > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        }
    }
    // The map already orders by name; a stable sort by count keeps that order among equal counts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& left, const auto& right) { return left.second > right.second; });
    // With png 3, xlsx 7 and zip 3 the parts read "7 xlsx, 3 png, 3 zip", and the total in front
    // of them is 13.
    QStringList parts;
    for (const auto& [type, count] : entries) parts.append(locale.toString(count) + QLatin1Char(' ') + type);
    return QStringLiteral("Attachments not read (") + locale.toString(total) +
           QStringLiteral(", a type the document importer does not read): ") +
           parts.join(QStringLiteral(", "));
}

void appendAttachmentSummary(QStringList& lines, const std::optional<Result::Attachments>& attachments,
                             const QLocale& locale) {
    // The counts decide for the whole block: without them the lines on unread types and on pages
    // covered by attachments are left out as well.
    if (!attachments || !attachments->counts) return;
    QString summary = QStringLiteral("Attachments (Word, PDF, Markdown, text and HTML files are read): ") +
                      countsSentence(attachments->counts, locale);
    // The two figures are optional independently and join into one phrase, such as "; 12 listed on
    // 5 pages".
    if (attachments->listed)
        summary += QStringLiteral("; ") + locale.toString(*attachments->listed) + QStringLiteral(" listed");
    if (attachments->pagesChecked) {
        summary +=
            QStringLiteral(" on ") + counted(*attachments->pagesChecked, QStringLiteral("page"), locale);
    }
    lines.append(summary + QLatin1Char('.'));
    if (attachments->typesNotRead && !attachments->typesNotRead->isEmpty()) {
        lines.append(typesNotReadLine(*attachments->typesNotRead, locale));
    }
    if (attachments->coveredPages && !attachments->coveredPages->isEmpty()) {
        lines.append(counted(attachments->coveredPages->size(), QStringLiteral("page"), locale) +
                     QStringLiteral(" with no text of their own, whose content is in their attachments."));
    }
}

void appendSpaceLines(QStringList& lines, const QList<Result::SpaceState>& spaces) {
    for (const Result::SpaceState& space : spaces) {
        // An absent state equals neither word and is skipped here too, so `*space.state` below
        // always has a value.
        if (space.state != QStringLiteral("inaccessible") && space.state != QStringLiteral("incomplete"))
            continue;
        QString line = space.name.value_or(space.key.value_or(QStringLiteral("A space"))) +
                       QStringLiteral(": ") + *space.state;
        if (space.reason) {
            line += QStringLiteral("; ") + *space.reason;
            // The status only explains a reason and is dropped without one. A full line reads
            // "Docs: inaccessible; no permission (HTTP 403)".
            if (space.status)
                line += QStringLiteral(" (HTTP ") + QString::number(*space.status) + QLatin1Char(')');
        }
        lines.append(line);
    }
}

void appendItemLines(QStringList& lines, const Result& result) {
    // Goes only with the two lists of failed reads, and opens with a full stop because it closes
    // the sentence of the item before it.
    const QString stale = QStringLiteral(". An earlier copy, if there is one, is kept and marked stale.");
    const Result::Attachments attachments = result.attachments.value_or(Result::Attachments{});
    // Stands in for an attachment list that is absent. The table below holds references, so this
    // list and the local `attachments` must be named objects that outlive the loop.
    const QList<Item> none;
    const struct {
        const QList<Item>& items;
        const char* prefix;
        QString suffix;
    } lists[] = {
        {result.failedPages, "Could not read ", stale},
        {attachments.failed ? *attachments.failed : none, "Could not read attachment ", stale},
        {result.notRead, "Not read: ", {}},
        {attachments.notRead ? *attachments.notRead : none, "Not read attachment: ", {}},
        {result.removedPages, "Removed ", {}},
        {result.emptyPages, "No text: ", {}},
        {attachments.empty ? *attachments.empty : none, "No text in attachment: ", {}},
    };
    for (const auto& list : lists) {
        for (const Item& item : list.items)
            lines.append(itemLine(QLatin1String(list.prefix), item, list.suffix));
    }
}

// `lead` goes in front of each line, so a saved source can mark its limits as those of the last
// refresh, while the other callers leave it empty.
void appendLimitLines(QStringList& lines, const QList<KnowledgeWebsiteLimitReached>& limits,
                      const QLocale& locale, const QString& lead = {}) {
    for (const KnowledgeWebsiteLimitReached& limit : limits)
        lines.append(lead + KnowledgeWebsiteText::limitLine(limit, locale));
}

void appendStillNotRead(QStringList& lines, const std::optional<Result::StillNotRead>& still,
                        const QLocale& locale) {
    if (!still) return;
    // The two notes are independent: a run can have read all it listed and still have had its
    // listing cut short, and then only the second one appears.
    if (still->leavesWork()) lines.append(notReadYet(*still, locale));
    if (still->listingCutByLimit == true) {
        lines.append(
            QStringLiteral("The listing stopped at the page limit, so pages beyond it were never listed or "
                           "read, and Continue "
                           "lists the same first pages again. To read more, add the source again with a "
                           "larger Pages limit."));
    }
}

void appendRetrievalCheck(QStringList& lines, const std::optional<KnowledgeSelfCheck>& check,
                          const QLocale& locale) {
    // A check without a question count gives no line, as the percentages would have nothing to
    // refer to.
    if (!check || !check->count) return;
    lines.append(QStringLiteral("Retrieval check: right section first for ") + percentDigits(check->hitAt1) +
                 QStringLiteral("%, in the top 5 for ") + percentDigits(check->hitAt5) +
                 QStringLiteral("% (") + counted(*check->count, QStringLiteral("question"), locale) +
                 QStringLiteral(" made from the headings)."));
}

// "  Visible  KEY (Name)" or "  NOT visible  KEY: reason (HTTP 403)", for a chosen space or root page.
QString verdictLine(bool visible, const QString& what, const std::optional<QString>& name,
                    const std::optional<QString>& reason, const std::optional<qint64>& status) {
    // The name is shown only for a visible space or page; the reason and status are used only in
    // the other case, where "not visible" fills in for a missing reason.
    if (visible) return QStringLiteral("  Visible  ") + what + inParentheses(name);
    QString line = QStringLiteral("  NOT visible  ") + what + QStringLiteral(": ") +
                   reason.value_or(QStringLiteral("not visible"));
    if (status) line += QStringLiteral(" (HTTP ") + QString::number(*status) + QLatin1Char(')');
    return line;
}

QString countedOrUnsaid(const std::optional<qint64>& count, const QString& noun, const QLocale& locale,
                        const QString& after = {}) {
    // Absent and zero differ: no count gives "the wiki did not say how many pages", while 0 gives
    // "0 pages". `after` is added only to a real count.
    if (!count) return QStringLiteral("the wiki did not say how many ") + noun + QLatin1Char('s');
    return counted(*count, noun, locale) + after;
}

}  // namespace

// Expects `leavesWork()` to be true, as both callers check: it uses the same tests above zero, so
// at least one part is then present. With 3 pages and 1 attachment page the line begins "3 listed
// pages and the attachments of 1 page not read yet."
QString notReadYet(const Result::StillNotRead& still, const QLocale& locale) {
    QStringList parts;
    if (still.pages.value_or(0) > 0)
        parts.append(counted(*still.pages, QStringLiteral("listed page"), locale));
    if (still.attachmentPages.value_or(0) > 0) {
        parts.append(QStringLiteral("the attachments of ") +
                     counted(*still.attachmentPages, QStringLiteral("page"), locale));
    }
    return parts.join(QStringLiteral(" and ")) + QStringLiteral(
                                                     " not read yet. What was finished is kept and unchanged "
                                                     "pages are not read again: Continue reads "
                                                     "the rest.");
}

// Starts with the headline, the one line that is always there, and lets each helper add its own or
// none. The sequence of calls is the sequence on screen, from the summary through the details to
// the notes and the retrieval check.
QStringList resultLines(const Result& result, const QString& name, const QLocale& locale) {
    QStringList lines{headline(result, name, locale)};
    appendAttachmentSummary(lines, result.attachments, locale);
    lines += KnowledgeUnindexedText::lines(result.unindexed, QStringLiteral("page"), locale);
    lines += KnowledgeUnindexedText::preservedLines(result.unindexed, locale);
    appendSpaceLines(lines, result.spaces);
    appendItemLines(lines, result);
    appendLimitLines(lines, result.limitsReached, locale);
    appendStillNotRead(lines, result.stillNotRead, locale);
    for (const QString& warning : result.warnings) lines.append(QStringLiteral("Note: ") + warning);
    if (result.secretError) {
        lines.append(QStringLiteral("The sign-in was not kept by the engine: ") + *result.secretError +
                     QLatin1Char('.'));
    }
    appendRetrievalCheck(lines, result.selfCheck, locale);
    return lines;
}

QStringList detailLines(const KnowledgeSource& source, const std::optional<KnowledgeConfluenceInfo>& info,
                        const QLocale& locale, const QTimeZone& zone) {
    // A given `info` replaces the record stored in the source as a whole; the two are not merged,
    // so a member missing from `info` is not looked up in the source.
    const std::optional<KnowledgeConfluenceInfo>& chosen = info ? info : source.confluence;
    if (!chosen) return {};
    const KnowledgeConfluenceInfo& record = *chosen;
    QStringList lines;
    if (record.baseUrl) lines.append(QStringLiteral("Wiki: ") + *record.baseUrl);
    QStringList keys;
    for (const KnowledgeConfluenceInfo::SpaceRef& space :
         record.spaces.value_or(QList<KnowledgeConfluenceInfo::SpaceRef>{}))
        if (space.key) keys.append(*space.key);
    if (!keys.isEmpty()) lines.append(QStringLiteral("Spaces: ") + keys.join(QStringLiteral(", ")));
    QStringList trees;
    for (const KnowledgeConfluenceInfo::RootRef& root :
         record.roots.value_or(QList<KnowledgeConfluenceInfo::RootRef>{}))
        if (root.id) trees.append(QStringLiteral("page ") + *root.id + inParentheses(root.title));
    if (!trees.isEmpty()) lines.append(QStringLiteral("Page trees: ") + trees.join(QStringLiteral(", ")));
    // Without a method there is no sign-in line, even if a user is recorded, since the wording
    // depends on knowing which kind it is.
    if (record.auth && record.auth->method) {
        lines.append(QStringLiteral("Sign-in: ") +
                     (record.auth->isPassword() ? QStringLiteral("user name and password")
                                                : QStringLiteral("personal access token")) +
                     inParentheses(record.auth->user) + QStringLiteral(", kept in the keyring"));
    }
    const std::optional<KnowledgeConfluenceInfo::LastRefresh>& last = record.lastRefresh;
    if (last) {
        lines.append(QStringLiteral("Last refresh: ") + last->outcome.value_or(QStringLiteral("unknown")) +
                     QStringLiteral(", ") + KnowledgeText::lastImport(last->finishedAt, locale, zone));
    }
    if (record.pages && record.pages->states && !record.pages->states->isEmpty()) {
        QStringList counts;
        // The map keeps its state names in ascending order.
        for (auto it = record.pages->states->begin(); it != record.pages->states->end(); ++it)
            counts.append(locale.toString(it.value()) + QLatin1Char(' ') + it.key());
        lines.append(QStringLiteral("Pages: ") + counts.join(QStringLiteral(", ")));
    }
    // The last refresh is taken up again after the page states, so that its limits and unread work
    // follow the totals they qualify.
    if (last) {
        appendLimitLines(lines, last->limitsReached.value_or(QList<KnowledgeWebsiteLimitReached>{}), locale,
                         QStringLiteral("Last refresh: "));
        if (last->stillNotRead && last->stillNotRead->leavesWork())
            lines.append(notReadYet(*last->stillNotRead, locale));
    }
    for (const KnowledgeConfluenceInfo::Stale& stale :
         record.stale.value_or(QList<KnowledgeConfluenceInfo::Stale>{})) {
        // The bracket opened here is closed only after the optional reason, giving "Not refreshed:
        // Home (failed, timeout)" or, without a reason, "Not refreshed: Home (failed)".
        QString line = QStringLiteral("Not refreshed: ") +
                       stale.title.value_or(stale.page.value_or(QStringLiteral("a page"))) +
                       QStringLiteral(" (") + stale.result.value_or(QStringLiteral("unknown"));
        if (stale.reason) line += QStringLiteral(", ") + *stale.reason;
        lines.append(line + QLatin1Char(')'));
    }
    if (record.error) lines.append(QStringLiteral("Confluence state: ") + *record.error);
    return lines;
}

QStringList testLines(const KnowledgeConfluenceTest& test, const QLocale& locale) {
    QStringList lines{QStringLiteral("Signed in to ") + test.url.value_or(QStringLiteral("the wiki")) +
                      QStringLiteral(" with ") +
                      (test.method == QStringLiteral("password")
                           ? QStringLiteral("a user name and password")
                           : QStringLiteral("a personal access token")) +
                      QLatin1Char('.')};
    if (test.insecure == true) {
        lines.append(QStringLiteral(
            "Warning: this address is http://, so the sign-in and the pages cross the network unencrypted."));
    }
    // Heads the list of spaces that follows. Only an explicit false calls the listing incomplete;
    // an absent flag adds no remark.
    lines.append(counted(test.spaces.size(), QStringLiteral("space"), locale) + QStringLiteral(" visible") +
                 (test.listingComplete == false
                      ? QStringLiteral("; the listing is incomplete (a limit was reached)")
                      : QString()) +
                 QLatin1Char(':'));
    for (const KnowledgeConfluenceSpace& space : test.spaces) {
        QString line =
            QStringLiteral("  ") + space.key + QStringLiteral("  ") + space.name.value_or(QString());
        // The usual type and status are left out so that only the unusual stands out: a personal,
        // archived space ends in "  (personal)  (archived)".
        if (space.type && *space.type != QStringLiteral("global"))
            line += QStringLiteral("  (") + *space.type + QLatin1Char(')');
        if (space.status && *space.status != QStringLiteral("current"))
            line += QStringLiteral("  (") + *space.status + QLatin1Char(')');
        lines.append(line);
    }
    // The verdicts on the chosen spaces and root pages come after the full listing and don't
    // depend on it: each carries its own flag from the check.
    for (const KnowledgeConfluenceTest::Chosen& chosen : test.chosen)
        lines.append(verdictLine(chosen.visible, chosen.key, chosen.name, chosen.reason, chosen.status));
    for (const KnowledgeConfluenceTest::Root& root : test.chosenRoots) {
        lines.append(verdictLine(root.visible, QStringLiteral("page ") + root.id, root.title, root.reason,
                                 root.status));
    }
    appendLimitLines(lines, test.limitsReached, locale);
    return lines;
}

// Gives one line for each space and tree between two fixed sentences, which appear even when both
// lists are empty. A space reads like "  Space DOC (Docs): 12 pages, 40 attachments of every
// type".
QStringList countLines(const KnowledgeConfluenceCount& count, const QLocale& locale) {
    QStringList lines{QStringLiteral("Counted by the wiki's search (read-only: nothing is downloaded).")};
    for (const KnowledgeConfluenceCount::Space& space : count.spaces) {
        lines.append(QStringLiteral("  Space ") + space.key + inParentheses(space.name) +
                     QStringLiteral(": ") + countedOrUnsaid(space.pages, QStringLiteral("page"), locale) +
                     QStringLiteral(", ") +
                     countedOrUnsaid(space.attachments, QStringLiteral("attachment"), locale,
                                     QStringLiteral(" of every type")));
    }
    for (const KnowledgeConfluenceCount::Tree& tree : count.trees) {
        // The page id is always shown, and the title and space only when known: "Tree under Home
        // (page 5, space DOC): " or just "Tree under (page 5): ".
        lines.append(
            QStringLiteral("  Tree under ") + (tree.title ? *tree.title + QLatin1Char(' ') : QString()) +
            QStringLiteral("(page ") + tree.id +
            (tree.space ? QStringLiteral(", space ") + *tree.space : QString()) + QStringLiteral("): ") +
            countedOrUnsaid(tree.pages, QStringLiteral("page"), locale,
                            QStringLiteral(" including the root")) +
            QStringLiteral(
                "; attachments are counted during the import (the wiki cannot count them under a page)."));
    }
    // Stands after the counts because those include attachments of every type, so an import may
    // read fewer than the number shown.
    lines.append(
        QStringLiteral("  Only Word, PDF, Markdown, text and HTML attachments are read; the import counts "
                       "the others by type."));
    appendLimitLines(lines, count.limitsReached, locale);
    return lines;
}

}  // namespace quenmar::KnowledgeConfluenceText
