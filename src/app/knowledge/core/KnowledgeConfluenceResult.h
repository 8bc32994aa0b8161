#pragma once

// The final "result" line of a Confluence add or import run, and the pages and attachments it names.
//
// Three ways of reading meet here. The result, its counts, its attachments and an item read every member
// on its own (their `Keys`): a member that is missing, null or of another type takes its default and the
// rest stands; the result fails only without a text "outcome". `StillNotRead` and `SpaceState` are read
// all or nothing: one mistyped member fails the record. A list is all or nothing too: one element that
// fails empties the whole list (or, inside `Attachments`, leaves it absent).

#include "app/knowledge/core/KnowledgeSelfCheck.h"
#include "app/knowledge/core/KnowledgeUnindexed.h"
#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "common/RawValues.h"
#include "common/RecordJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// One page or attachment a run names.
struct KnowledgeConfluenceItem {
    enum class Keys { title, id, page, url, result, reason, evidence, retryAfterSeconds };

    std::optional<QString> title;
    std::optional<QString> id;    // a text, or an integer as its digits
    std::optional<QString> page;  // likewise
    std::optional<QString> url;
    std::optional<QString> result;
    std::optional<QString> reason;
    std::optional<QString> evidence;
    std::optional<qint64> retryAfterSeconds;  // how long the wiki asked to wait

    bool operator==(const KnowledgeConfluenceItem&) const = default;

    // The title when not empty, else the id (even empty), else the page (even empty), else "a page".
    QString label() const;

    // Fails only when the value is not a JSON object.
    static std::optional<KnowledgeConfluenceItem> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
};

struct KnowledgeConfluenceResult {
    enum class Keys {
        imported,
        outcome,
        installed,
        isNew,
        pages,
        spaces,
        failedPages,
        notRead,
        removedPages,
        emptyPages,
        attachments,
        stillNotRead,
        sections,
        seconds,
        limitsReached,
        warnings,
        secretStored,
        secretError,
        selfCheck,
        unindexed,
        error,
    };

    // Pages or attachments of this run by what happened to them; a count that cannot be read is 0.
    struct Counts {
        enum class Keys { added, changed, unchanged, removed, failed, empty, notRead };

        qint64 added = 0;
        qint64 changed = 0;
        qint64 unchanged = 0;
        qint64 removed = 0;
        qint64 failed = 0;
        qint64 empty = 0;
        qint64 notRead = 0;

        bool operator==(const Counts&) const = default;

        static std::optional<Counts> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // How the pages' attachments fared. Absent lists here are absent, not empty; readers treat them as
    // empty.
    struct Attachments {
        enum class Keys {
            counts,
            listed,
            pagesChecked,
            pagesNotChecked,
            typesNotRead,
            failed,
            empty,
            notRead,
            coveredPages,
        };

        std::optional<Counts> counts;
        std::optional<qint64> listed;
        std::optional<qint64> pagesChecked;
        std::optional<qint64> pagesNotChecked;
        std::optional<QMap<QString, qint64>> typesNotRead;  // unread attachments by file type
        std::optional<QList<KnowledgeConfluenceItem>> failed;
        std::optional<QList<KnowledgeConfluenceItem>> empty;
        std::optional<QList<KnowledgeConfluenceItem>> notRead;
        std::optional<QStringList> coveredPages;  // pages whose text is only in their attachments

        bool operator==(const Attachments&) const = default;

        static std::optional<Attachments> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // What a run left unread. All or nothing.
    struct StillNotRead {
        std::optional<qint64> pages;
        std::optional<qint64> attachmentPages;
        std::optional<bool> listingCutByLimit;

        bool operator==(const StillNotRead&) const = default;

        // Whether pages or attachment pages are left (what Continue reads).
        bool leavesWork() const { return pages.value_or(0) > 0 || attachmentPages.value_or(0) > 0; }

        static std::optional<StillNotRead> fromJson(const QJsonValue& value,
                                                    JsonDecodeError* error = nullptr);
    };

    // One space of the run. All or nothing.
    struct SpaceState {
        std::optional<QString> key;
        std::optional<QString> name;
        std::optional<QString> state;  // "inaccessible" and "incomplete" are reported
        std::optional<qint64> pages;
        std::optional<QString> reason;
        std::optional<qint64> status;  // the wiki's HTTP status

        bool operator==(const SpaceState&) const = default;

        static std::optional<SpaceState> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    std::optional<QString> imported;
    QString outcome;                // "stopped", "failed", "partial" or another word for a finished run
    std::optional<bool> installed;  // the source now holds this run's pages
    std::optional<bool> isNew;      // the run was creating the source
    std::optional<Counts> pages;
    QList<SpaceState> spaces;
    QList<KnowledgeConfluenceItem> failedPages;
    QList<KnowledgeConfluenceItem> notRead;
    QList<KnowledgeConfluenceItem> removedPages;
    QList<KnowledgeConfluenceItem> emptyPages;
    std::optional<Attachments> attachments;
    std::optional<StillNotRead> stillNotRead;
    std::optional<qint64> sections;  // sections the source holds in all
    std::optional<double> seconds;
    QList<KnowledgeWebsiteLimitReached> limitsReached;
    QStringList warnings;
    std::optional<bool> secretStored;
    std::optional<QString> secretError;  // why the engine did not keep the sign-in
    std::optional<KnowledgeSelfCheck> selfCheck;
    std::optional<KnowledgeUnindexed> unindexed;
    std::optional<QString> error;

    bool operator==(const KnowledgeConfluenceResult&) const = default;

    // Fails only when the value is not a JSON object or has no text "outcome".
    static std::optional<KnowledgeConfluenceResult> fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error = nullptr);
};

constexpr RawValueTable<KnowledgeConfluenceItem::Keys, 8> rawValueTable(KnowledgeConfluenceItem::Keys) {
    using Keys = KnowledgeConfluenceItem::Keys;
    return {{{Keys::title, "title"},
             {Keys::id, "id"},
             {Keys::page, "page"},
             {Keys::url, "url"},
             {Keys::result, "result"},
             {Keys::reason, "reason"},
             {Keys::evidence, "evidence"},
             {Keys::retryAfterSeconds, "retryAfterSeconds"}}};
}

constexpr RawValueTable<KnowledgeConfluenceResult::Keys, 21> rawValueTable(KnowledgeConfluenceResult::Keys) {
    using Keys = KnowledgeConfluenceResult::Keys;
    return {{{Keys::imported, "imported"},
             {Keys::outcome, "outcome"},
             {Keys::installed, "installed"},
             {Keys::isNew, "isNew"},
             {Keys::pages, "pages"},
             {Keys::spaces, "spaces"},
             {Keys::failedPages, "failedPages"},
             {Keys::notRead, "notRead"},
             {Keys::removedPages, "removedPages"},
             {Keys::emptyPages, "emptyPages"},
             {Keys::attachments, "attachments"},
             {Keys::stillNotRead, "stillNotRead"},
             {Keys::sections, "sections"},
             {Keys::seconds, "seconds"},
             {Keys::limitsReached, "limitsReached"},
             {Keys::warnings, "warnings"},
             {Keys::secretStored, "secretStored"},
             {Keys::secretError, "secretError"},
             {Keys::selfCheck, "selfCheck"},
             {Keys::unindexed, "unindexed"},
             {Keys::error, "error"}}};
}

constexpr RawValueTable<KnowledgeConfluenceResult::Counts::Keys, 7> rawValueTable(
    KnowledgeConfluenceResult::Counts::Keys) {
    using Keys = KnowledgeConfluenceResult::Counts::Keys;
    return {{{Keys::added, "added"},
             {Keys::changed, "changed"},
             {Keys::unchanged, "unchanged"},
             {Keys::removed, "removed"},
             {Keys::failed, "failed"},
             {Keys::empty, "empty"},
             {Keys::notRead, "notRead"}}};
}

constexpr RawValueTable<KnowledgeConfluenceResult::Attachments::Keys, 9> rawValueTable(
    KnowledgeConfluenceResult::Attachments::Keys) {
    using Keys = KnowledgeConfluenceResult::Attachments::Keys;
    return {{{Keys::counts, "counts"},
             {Keys::listed, "listed"},
             {Keys::pagesChecked, "pagesChecked"},
             {Keys::pagesNotChecked, "pagesNotChecked"},
             {Keys::typesNotRead, "typesNotRead"},
             {Keys::failed, "failed"},
             {Keys::empty, "empty"},
             {Keys::notRead, "notRead"},
             {Keys::coveredPages, "coveredPages"}}};
}

}  // namespace quenmar
