#pragma once

// The engine's report of the sections that did not become searchable, and of the documents kept in
// their earlier indexed version. Read leniently: only a value that is not a JSON object fails.

#include "common/RawValues.h"
#include "common/RecordJson.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// One section that is not searchable.
struct KnowledgeUnindexedItem {
    enum class Keys { path, page, headingPath, anchor, reason };

    QString location;     // the document's path or the page's address
    QString headingPath;  // the chain of headings leading to the section
    QString anchor;       // the section's fragment within the document
    QString reason;       // why the section is not indexed

    bool operator==(const KnowledgeUnindexedItem&) const = default;

    static std::optional<KnowledgeUnindexedItem> fromJson(const QJsonValue& value,
                                                          JsonDecodeError* error = nullptr);
};

// One document kept in its earlier indexed version.
struct KnowledgeUnindexedPreserved {
    enum class Keys { path, page, sections, reason };

    QString location;
    qint64 sections = 0;  // sections of the new version that are not searchable
    QString reason;

    bool operator==(const KnowledgeUnindexedPreserved&) const = default;

    static std::optional<KnowledgeUnindexedPreserved> fromJson(const QJsonValue& value,
                                                               JsonDecodeError* error = nullptr);
};

struct KnowledgeUnindexed {
    enum class Keys { sections, documents, pages, items, preserved };

    qint64 sections = 0;  // sections that are not searchable
    qint64 holders = 0;   // documents or pages that hold them
    QList<KnowledgeUnindexedItem> items;
    QList<KnowledgeUnindexedPreserved> preserved;
    qint64 preservedCount = 0;  // the length of `preserved`, or the count the engine gave instead of a list

    bool operator==(const KnowledgeUnindexed&) const = default;

    static std::optional<KnowledgeUnindexed> fromJson(const QJsonValue& value,
                                                      JsonDecodeError* error = nullptr);
};

constexpr RawValueTable<KnowledgeUnindexedItem::Keys, 5> rawValueTable(KnowledgeUnindexedItem::Keys) {
    using Keys = KnowledgeUnindexedItem::Keys;
    return {{{Keys::path, "path"},
             {Keys::page, "page"},
             {Keys::headingPath, "headingPath"},
             {Keys::anchor, "anchor"},
             {Keys::reason, "reason"}}};
}

constexpr RawValueTable<KnowledgeUnindexedPreserved::Keys, 4> rawValueTable(
    KnowledgeUnindexedPreserved::Keys) {
    using Keys = KnowledgeUnindexedPreserved::Keys;
    return {
        {{Keys::path, "path"}, {Keys::page, "page"}, {Keys::sections, "sections"}, {Keys::reason, "reason"}}};
}

constexpr RawValueTable<KnowledgeUnindexed::Keys, 5> rawValueTable(KnowledgeUnindexed::Keys) {
    using Keys = KnowledgeUnindexed::Keys;
    return {{{Keys::sections, "sections"},
             {Keys::documents, "documents"},
             {Keys::pages, "pages"},
             {Keys::items, "items"},
             {Keys::preserved, "preserved"}}};
}

}  // namespace quenmar
