#pragma once

// What the engine reports about one Confluence source, under "confluence" in its source list and status:
// the wiki's address, the spaces and page trees it reads, how it signs in, page counts by state, the pages
// the last refresh did not refresh, how that refresh ended, and an error text.
//
// The record and its `RootRef` and `LastRefresh` read every member on its own: one that is missing, null,
// of another type or fails inside is left absent and the rest stands; only a value that is not a JSON
// object fails. `Auth`, `SpaceRef`, `Pages` and `Stale` are read strictly, so one mistyped member leaves
// the field that holds them absent (a whole list, for spaces and stale pages).

#include "app/knowledge/core/KnowledgeConfluenceResult.h"
#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "common/RawValues.h"
#include "common/RecordJson.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace quenmar {

struct KnowledgeConfluenceInfo {
    enum class Keys { baseUrl, host, spaces, roots, auth, allowHttp, pages, stale, lastRefresh, error };

    struct Auth {
        std::optional<QString> method;  // "password" for a user name and password; anything else a token
        std::optional<QString> user;

        bool operator==(const Auth&) const = default;

        bool isPassword() const { return method == QStringLiteral("password"); }

        static std::optional<Auth> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct SpaceRef {
        std::optional<QString> key;
        std::optional<QString> name;

        bool operator==(const SpaceRef&) const = default;

        static std::optional<SpaceRef> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // The top page of a page tree the source reads.
    struct RootRef {
        enum class Keys { id, title, space };

        std::optional<QString> id;  // a text, or an integer as its digits
        std::optional<QString> title;
        std::optional<QString> space;

        bool operator==(const RootRef&) const = default;

        static std::optional<RootRef> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct Pages {
        std::optional<QMap<QString, qint64>> states;  // page count by state name
        std::optional<qint64> textOnlyInAttachments;

        bool operator==(const Pages&) const = default;

        static std::optional<Pages> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // A page the last refresh did not refresh.
    struct Stale {
        std::optional<QString> page;
        std::optional<QString> title;
        std::optional<QString> result;
        std::optional<QString> reason;
        std::optional<QString> kind;

        bool operator==(const Stale&) const = default;

        static std::optional<Stale> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct LastRefresh {
        enum class Keys { outcome, finishedAt, stillNotRead, limitsReached };

        std::optional<QString> outcome;
        std::optional<QString> finishedAt;  // an ISO 8601 time stamp as text
        std::optional<KnowledgeConfluenceResult::StillNotRead> stillNotRead;
        std::optional<QList<KnowledgeWebsiteLimitReached>> limitsReached;

        bool operator==(const LastRefresh&) const = default;

        static std::optional<LastRefresh> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    std::optional<QString> baseUrl;
    std::optional<QString> host;
    std::optional<QList<SpaceRef>> spaces;
    std::optional<QList<RootRef>> roots;
    std::optional<Auth> auth;
    std::optional<bool> allowHttp;
    std::optional<Pages> pages;
    std::optional<QList<Stale>> stale;
    std::optional<LastRefresh> lastRefresh;
    std::optional<QString> error;

    bool operator==(const KnowledgeConfluenceInfo&) const = default;

    // Whether the source signs in with a user name and password (else with a token).
    bool signsInWithPassword() const { return auth && auth->isPassword(); }

    // Fails only when the value is not a JSON object.
    static std::optional<KnowledgeConfluenceInfo> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
};

constexpr RawValueTable<KnowledgeConfluenceInfo::Keys, 10> rawValueTable(KnowledgeConfluenceInfo::Keys) {
    using Keys = KnowledgeConfluenceInfo::Keys;
    return {{{Keys::baseUrl, "baseUrl"},
             {Keys::host, "host"},
             {Keys::spaces, "spaces"},
             {Keys::roots, "roots"},
             {Keys::auth, "auth"},
             {Keys::allowHttp, "allowHttp"},
             {Keys::pages, "pages"},
             {Keys::stale, "stale"},
             {Keys::lastRefresh, "lastRefresh"},
             {Keys::error, "error"}}};
}

constexpr RawValueTable<KnowledgeConfluenceInfo::RootRef::Keys, 3> rawValueTable(
    KnowledgeConfluenceInfo::RootRef::Keys) {
    using Keys = KnowledgeConfluenceInfo::RootRef::Keys;
    return {{{Keys::id, "id"}, {Keys::title, "title"}, {Keys::space, "space"}}};
}

constexpr RawValueTable<KnowledgeConfluenceInfo::LastRefresh::Keys, 4> rawValueTable(
    KnowledgeConfluenceInfo::LastRefresh::Keys) {
    using Keys = KnowledgeConfluenceInfo::LastRefresh::Keys;
    return {{{Keys::outcome, "outcome"},
             {Keys::finishedAt, "finishedAt"},
             {Keys::stillNotRead, "stillNotRead"},
             {Keys::limitsReached, "limitsReached"}}};
}

}  // namespace quenmar
