/*
 * Builds the record from the outside in: the outermost fromJson() hands nested values to the
 * fromJson() of their own types. The strict ones read their members through one JsonObjectReader
 * and ask ok() once after the last read, so a half-read value is never returned. The forgiving
 * ones use that reader only to check for an object, then look each member up by its key.
 */
#include "app/knowledge/core/KnowledgeConfluenceInfo.h"

#include "app/knowledge/core/ForgivingRead.h"

namespace quenmar {

// A user of the wrong type costs the method as well: {"method": "password", "user": 7} gives
// nothing. The source then counts as signing in with a token.
std::optional<KnowledgeConfluenceInfo::Auth> KnowledgeConfluenceInfo::Auth::fromJson(const QJsonValue& value,
                                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Auth auth;
    auth.method = reader.optionalText(QStringLiteral("method"));
    auth.user = reader.optionalText(QStringLiteral("user"));
    if (!reader.ok()) return std::nullopt;
    return auth;
}

// The key is optional here, while KnowledgeConfluenceSpace cannot be read without one.
std::optional<KnowledgeConfluenceInfo::SpaceRef> KnowledgeConfluenceInfo::SpaceRef::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    SpaceRef space;
    space.key = reader.optionalText(QStringLiteral("key"));
    space.name = reader.optionalText(QStringLiteral("name"));
    if (!reader.ok()) return std::nullopt;
    return space;
}

std::optional<KnowledgeConfluenceInfo::RootRef> KnowledgeConfluenceInfo::RootRef::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    // toObject() gives an empty object for any other kind of value, so without this check a text
    // or a list would pass as a root with every member absent.
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    // The values go in by position and all three have the same type, so a changed order of the
    // fields would still compile and mix them up. An id of 1234 becomes "1234".
    return RootRef{members.textOrInteger(Keys::id), members.text(Keys::title), members.text(Keys::space)};
}

// The two members stand or fall together: an unreadable textOnlyInAttachments also costs the
// states already read.
std::optional<KnowledgeConfluenceInfo::Pages> KnowledgeConfluenceInfo::Pages::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Pages pages;
    pages.states = reader.optionalIntegerMap(QStringLiteral("states"));
    pages.textOnlyInAttachments = reader.optionalInteger(QStringLiteral("textOnlyInAttachments"));
    if (!reader.ok()) return std::nullopt;
    return pages;
}

std::optional<KnowledgeConfluenceInfo::Stale> KnowledgeConfluenceInfo::Stale::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Stale stale;
    stale.page = reader.optionalText(QStringLiteral("page"));
    stale.title = reader.optionalText(QStringLiteral("title"));
    stale.result = reader.optionalText(QStringLiteral("result"));
    stale.reason = reader.optionalText(QStringLiteral("reason"));
    stale.kind = reader.optionalText(QStringLiteral("kind"));
    if (!reader.ok()) return std::nullopt;
    return stale;
}

// The finishing time is kept as text and not checked as a date. An unreadable limits list leaves
// the outcome and the time in place.
std::optional<KnowledgeConfluenceInfo::LastRefresh> KnowledgeConfluenceInfo::LastRefresh::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    LastRefresh last;
    last.outcome = members.text(Keys::outcome);
    last.finishedAt = members.text(Keys::finishedAt);
    last.stillNotRead = members.record<KnowledgeConfluenceResult::StillNotRead>(Keys::stillNotRead);
    last.limitsReached = members.records<KnowledgeWebsiteLimitReached>(Keys::limitsReached);
    return last;
}

// The error is filled only by the object check. Members that cannot be read are not reported
// through it, so a returned record may still have any field absent.
std::optional<KnowledgeConfluenceInfo> KnowledgeConfluenceInfo::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    KnowledgeConfluenceInfo info;
    info.baseUrl = members.text(Keys::baseUrl);
    info.host = members.text(Keys::host);
    // An absent list and an empty one stay apart here, unlike the lists of the Confluence replies.
    info.spaces = members.records<SpaceRef>(Keys::spaces);
    info.roots = members.records<RootRef>(Keys::roots);
    info.auth = members.record<Auth>(Keys::auth);
    info.allowHttp = members.flag(Keys::allowHttp);
    info.pages = members.record<Pages>(Keys::pages);
    info.stale = members.records<Stale>(Keys::stale);
    info.lastRefresh = members.record<LastRefresh>(Keys::lastRefresh);
    info.error = members.text(Keys::error);
    return info;
}

}  // namespace quenmar
