/*
 * Turns the JSON of a finished run into nested records. The result, its items, its counts and its
 * attachments first check that the value is an object, then read each member separately, so a bad
 * member costs only itself. The two small records, what was left unread and the state of a space,
 * read everything through one reader and ask once at the end whether it went well. The result's
 * own reader comes last and pulls the others in, turning most unreadable lists into empty ones.
 */
#include "app/knowledge/core/KnowledgeConfluenceResult.h"

#include "app/knowledge/core/ForgivingRead.h"

namespace quenmar {

QString KnowledgeConfluenceItem::label() const {
    if (title && !title->isEmpty()) return *title;
    if (id) return *id;
    if (page) return *page;
    return QStringLiteral("a page");
}

std::optional<KnowledgeConfluenceItem> KnowledgeConfluenceItem::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    // This reader serves only the object check and the error it reports. The members below are
    // read without `error`, so a mistyped one becomes an absent field and leaves no trace there.
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    KnowledgeConfluenceItem item;
    item.title = members.text(Keys::title);
    item.id = members.textOrInteger(Keys::id);
    item.page = members.textOrInteger(Keys::page);
    item.url = members.text(Keys::url);
    item.result = members.text(Keys::result);
    item.reason = members.text(Keys::reason);
    item.evidence = members.text(Keys::evidence);
    item.retryAfterSeconds = members.integer(Keys::retryAfterSeconds);
    return item;
}

std::optional<KnowledgeConfluenceResult::Counts> KnowledgeConfluenceResult::Counts::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    // Absent and unreadable both become 0 here, so a caller can't tell them from a real zero. Only
    // a `Counts` that is missing as a whole stays distinguishable.
    const auto count = [&members](Keys key) { return members.integer(key).value_or(0); };
    // The values are matched to the fields by position, and all are `qint64`: this order must
    // follow the declaration order in `Counts`, since a swap would compile and silently mix up the
    // numbers.
    return Counts{count(Keys::added),  count(Keys::changed), count(Keys::unchanged), count(Keys::removed),
                  count(Keys::failed), count(Keys::empty),   count(Keys::notRead)};
}

std::optional<KnowledgeConfluenceResult::Attachments> KnowledgeConfluenceResult::Attachments::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    Attachments attachments;
    attachments.counts = members.record<Counts>(Keys::counts);
    attachments.listed = members.integer(Keys::listed);
    attachments.pagesChecked = members.integer(Keys::pagesChecked);
    attachments.pagesNotChecked = members.integer(Keys::pagesNotChecked);
    // The map of type names to counts is read by a function handed to `at`, which names the reader
    // call to use for this member.
    attachments.typesNotRead = members.at(
        Keys::typesNotRead,
        [](JsonObjectReader& reader, const QString& name) { return reader.optionalIntegerMap(name); });
    // The lists keep their absence here, unlike those of the result, which fall back to empty
    // ones.
    attachments.failed = members.records<KnowledgeConfluenceItem>(Keys::failed);
    attachments.empty = members.records<KnowledgeConfluenceItem>(Keys::empty);
    attachments.notRead = members.records<KnowledgeConfluenceItem>(Keys::notRead);
    attachments.coveredPages = members.texts(Keys::coveredPages);
    return attachments;
}

std::optional<KnowledgeConfluenceResult::StillNotRead> KnowledgeConfluenceResult::StillNotRead::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    // The members are read before the reader is asked whether all went well, so one check covers a
    // non-object and a mistyped member alike.
    JsonObjectReader reader(value, error);
    StillNotRead still;
    still.pages = reader.optionalInteger(QStringLiteral("pages"));
    still.attachmentPages = reader.optionalInteger(QStringLiteral("attachmentPages"));
    still.listingCutByLimit = reader.optionalFlag(QStringLiteral("listingCutByLimit"));
    if (!reader.ok()) return std::nullopt;
    return still;
}

std::optional<KnowledgeConfluenceResult::SpaceState> KnowledgeConfluenceResult::SpaceState::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    // A space that fails here also costs its neighbours: the result then takes an empty list for
    // `spaces`.
    SpaceState space;
    space.key = reader.optionalText(QStringLiteral("key"));
    space.name = reader.optionalText(QStringLiteral("name"));
    space.state = reader.optionalText(QStringLiteral("state"));
    space.pages = reader.optionalInteger(QStringLiteral("pages"));
    space.reason = reader.optionalText(QStringLiteral("reason"));
    space.status = reader.optionalInteger(QStringLiteral("status"));
    if (!reader.ok()) return std::nullopt;
    return space;
}

std::optional<KnowledgeConfluenceResult> KnowledgeConfluenceResult::fromJson(const QJsonValue& value,
                                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    // The outcome is read strictly and first, because the text built from a result chooses its
    // headline by it. Everything after the check can be missing without failing the result.
    const QString outcome = reader.text(rawValue(Keys::outcome));
    if (!reader.ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    // Gives the four page lists one rule: absent or unreadable becomes empty, so readers can loop
    // without a check.
    const auto items = [&members](Keys key) {
        return members.records<KnowledgeConfluenceItem>(key).value_or(QList<KnowledgeConfluenceItem>{});
    };
    KnowledgeConfluenceResult result;
    result.imported = members.text(Keys::imported);
    result.outcome = outcome;
    result.installed = members.flag(Keys::installed);
    result.isNew = members.flag(Keys::isNew);
    // The counts stay optional because absent differs from all zeros: the headline then says
    // "nothing read" instead of "0 added, 0 changed".
    result.pages = members.record<Counts>(Keys::pages);
    result.spaces = members.records<SpaceState>(Keys::spaces).value_or(QList<SpaceState>{});
    result.failedPages = items(Keys::failedPages);
    result.notRead = items(Keys::notRead);
    result.removedPages = items(Keys::removedPages);
    result.emptyPages = items(Keys::emptyPages);
    result.attachments = members.record<Attachments>(Keys::attachments);
    result.stillNotRead = members.record<StillNotRead>(Keys::stillNotRead);
    result.sections = members.integer(Keys::sections);
    result.seconds = members.number(Keys::seconds);
    result.limitsReached = members.records<KnowledgeWebsiteLimitReached>(Keys::limitsReached)
                               .value_or(QList<KnowledgeWebsiteLimitReached>{});
    result.warnings = members.texts(Keys::warnings).value_or(QStringList{});
    result.secretStored = members.flag(Keys::secretStored);
    result.secretError = members.text(Keys::secretError);
    result.selfCheck = members.record<KnowledgeSelfCheck>(Keys::selfCheck);
    result.unindexed = members.record<KnowledgeUnindexed>(Keys::unindexed);
    result.error = members.text(Keys::error);
    return result;
}

}  // namespace quenmar
