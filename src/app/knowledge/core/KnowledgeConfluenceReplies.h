#pragma once

// The answers of the Confluence sign-in checks and the page count: a "test" line (spaces listed, the
// sign-in test of a saved source) read as `KnowledgeConfluenceTest`, a "count" line as
// `KnowledgeConfluenceCount`.
//
// `KnowledgeConfluenceSpace` and `KnowledgeConfluenceCount::Space` are strict: a required member missing
// or any member mistyped fails them. The others read every member on its own (their `Keys`), a member
// that cannot be read taking the default its field names; only a chosen space without a text key fails.
// Lists are all or nothing: one element that fails empties the whole list.

#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "common/RawValues.h"
#include "common/RecordJson.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// A space the signed-in account can list.
struct KnowledgeConfluenceSpace {
    QString key;
    std::optional<QString> name;
    std::optional<QString> type;    // "global" is not shown
    std::optional<QString> status;  // "current" is not shown

    bool operator==(const KnowledgeConfluenceSpace&) const = default;

    static std::optional<KnowledgeConfluenceSpace> fromJson(const QJsonValue& value,
                                                            JsonDecodeError* error = nullptr);
};

struct KnowledgeConfluenceTest {
    enum class Keys { url, method, insecure, spaces, listingComplete, chosen, chosenRoots, limitsReached };

    // The verdict on one chosen space.
    struct Chosen {
        enum class Keys { key, name, visible, reason, status };

        QString key;
        std::optional<QString> name;
        bool visible = false;  // true only for JSON true
        std::optional<QString> reason;
        std::optional<qint64> status;  // the wiki's HTTP status

        bool operator==(const Chosen&) const = default;

        // Fails when the value is not an object or has no text "key".
        static std::optional<Chosen> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // The verdict on one chosen root page.
    struct Root {
        enum class Keys { id, title, space, visible, reason, status };

        QString id = QStringLiteral("0");  // a text, an integer as its digits, else "0"
        std::optional<QString> title;
        std::optional<QString> space;
        bool visible = false;
        std::optional<QString> reason;
        std::optional<qint64> status;

        bool operator==(const Root&) const = default;

        static std::optional<Root> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    std::optional<QString> url;
    std::optional<QString> method;  // "password" for a user name and password; anything else a token
    std::optional<bool> insecure;   // the address is plain http
    QList<KnowledgeConfluenceSpace> spaces;
    std::optional<bool> listingComplete;  // false when a limit cut the listing short
    QList<Chosen> chosen;
    QList<Root> chosenRoots;
    QList<KnowledgeWebsiteLimitReached> limitsReached;

    bool operator==(const KnowledgeConfluenceTest&) const = default;

    // Fails only when the value is not a JSON object.
    static std::optional<KnowledgeConfluenceTest> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
};

struct KnowledgeConfluenceCount {
    enum class Keys { spaces, trees, limitsReached };

    struct Space {
        QString key;
        std::optional<QString> name;
        std::optional<qint64> pages;
        std::optional<qint64> attachments;  // of every type

        bool operator==(const Space&) const = default;

        static std::optional<Space> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct Tree {
        enum class Keys { id, title, space, pages };

        QString id = QStringLiteral("0");  // as `KnowledgeConfluenceTest::Root::id`
        std::optional<QString> title;
        std::optional<QString> space;
        std::optional<qint64> pages;  // the root included

        bool operator==(const Tree&) const = default;

        static std::optional<Tree> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    QList<Space> spaces;
    QList<Tree> trees;
    QList<KnowledgeWebsiteLimitReached> limitsReached;

    bool operator==(const KnowledgeConfluenceCount&) const = default;

    // Fails only when the value is not a JSON object.
    static std::optional<KnowledgeConfluenceCount> fromJson(const QJsonValue& value,
                                                            JsonDecodeError* error = nullptr);
};

constexpr RawValueTable<KnowledgeConfluenceTest::Keys, 8> rawValueTable(KnowledgeConfluenceTest::Keys) {
    using Keys = KnowledgeConfluenceTest::Keys;
    return {{{Keys::url, "url"},
             {Keys::method, "method"},
             {Keys::insecure, "insecure"},
             {Keys::spaces, "spaces"},
             {Keys::listingComplete, "listingComplete"},
             {Keys::chosen, "chosen"},
             {Keys::chosenRoots, "chosenRoots"},
             {Keys::limitsReached, "limitsReached"}}};
}

constexpr RawValueTable<KnowledgeConfluenceTest::Chosen::Keys, 5> rawValueTable(
    KnowledgeConfluenceTest::Chosen::Keys) {
    using Keys = KnowledgeConfluenceTest::Chosen::Keys;
    return {{{Keys::key, "key"},
             {Keys::name, "name"},
             {Keys::visible, "visible"},
             {Keys::reason, "reason"},
             {Keys::status, "status"}}};
}

constexpr RawValueTable<KnowledgeConfluenceTest::Root::Keys, 6> rawValueTable(
    KnowledgeConfluenceTest::Root::Keys) {
    using Keys = KnowledgeConfluenceTest::Root::Keys;
    return {{{Keys::id, "id"},
             {Keys::title, "title"},
             {Keys::space, "space"},
             {Keys::visible, "visible"},
             {Keys::reason, "reason"},
             {Keys::status, "status"}}};
}

constexpr RawValueTable<KnowledgeConfluenceCount::Keys, 3> rawValueTable(KnowledgeConfluenceCount::Keys) {
    using Keys = KnowledgeConfluenceCount::Keys;
    return {{{Keys::spaces, "spaces"}, {Keys::trees, "trees"}, {Keys::limitsReached, "limitsReached"}}};
}

constexpr RawValueTable<KnowledgeConfluenceCount::Tree::Keys, 4> rawValueTable(
    KnowledgeConfluenceCount::Tree::Keys) {
    using Keys = KnowledgeConfluenceCount::Tree::Keys;
    return {{{Keys::id, "id"}, {Keys::title, "title"}, {Keys::space, "space"}, {Keys::pages, "pages"}}};
}

}  // namespace quenmar
