/*
 * Turns the engine's test and count answers into records. Each outer record fails only when its
 * value is not a JSON object. Its lists are read separately through listAt(), so one bad item
 * empties its own list and leaves the others. An empty list can therefore mean that there was
 * nothing to report or that the list could not be read.
 */
#include "app/knowledge/core/KnowledgeConfluenceReplies.h"

#include "app/knowledge/core/ForgivingRead.h"

namespace quenmar {

namespace {

// A list of the reply, all or nothing: empty when it cannot be read whole.
template <class T, class Keys>
QList<T> listAt(const ForgivingMembers<Keys>& members, Keys key) {
    // The word template is needed because the type of members depends on Keys; without it the "<"
    // would be read as a comparison.
    return members.template records<T>(key).value_or(QList<T>{});
}

}  // namespace

// A space without a key fails, and with it the whole list of spaces in the test that holds it.
std::optional<KnowledgeConfluenceSpace> KnowledgeConfluenceSpace::fromJson(const QJsonValue& value,
                                                                           JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeConfluenceSpace space;
    space.key = reader.text(QStringLiteral("key"));
    space.name = reader.optionalText(QStringLiteral("name"));
    space.type = reader.optionalText(QStringLiteral("type"));
    space.status = reader.optionalText(QStringLiteral("status"));
    if (!reader.ok()) return std::nullopt;
    return space;
}

// Reads the key strictly and the rest forgivingly: without a key the item fails, while an
// unreadable name or status is just absent. A missing visible flag counts as false, so a space is
// taken as visible only when the reply says so.
std::optional<KnowledgeConfluenceTest::Chosen> KnowledgeConfluenceTest::Chosen::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    const QString key = reader.text(rawValue(Keys::key));
    if (!reader.ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    return Chosen{key, members.text(Keys::name), members.flag(Keys::visible).value_or(false),
                  members.text(Keys::reason), members.integer(Keys::status)};
}

// Unlike a chosen space without a key, a root without a readable id is kept, with "0" as its id,
// so it does not empty the list of roots. An id of 98765 becomes "98765".
std::optional<KnowledgeConfluenceTest::Root> KnowledgeConfluenceTest::Root::fromJson(const QJsonValue& value,
                                                                                     JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    return Root{members.textOrInteger(Keys::id).value_or(QStringLiteral("0")),
                members.text(Keys::title),
                members.text(Keys::space),
                members.flag(Keys::visible).value_or(false),
                members.text(Keys::reason),
                members.integer(Keys::status)};
}

// The insecure and listingComplete flags get no default, unlike visible in the items: a flag that
// cannot be read is not turned into false.
std::optional<KnowledgeConfluenceTest> KnowledgeConfluenceTest::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    KnowledgeConfluenceTest test;
    test.url = members.text(Keys::url);
    test.method = members.text(Keys::method);
    test.insecure = members.flag(Keys::insecure);
    test.spaces = listAt<KnowledgeConfluenceSpace>(members, Keys::spaces);
    test.listingComplete = members.flag(Keys::listingComplete);
    test.chosen = listAt<Chosen>(members, Keys::chosen);
    test.chosenRoots = listAt<Root>(members, Keys::chosenRoots);
    test.limitsReached = listAt<KnowledgeWebsiteLimitReached>(members, Keys::limitsReached);
    return test;
}

// Read strictly throughout: a single space with "pages": "12" as a text fails and empties the list
// of spaces, while trees and limits stay.
std::optional<KnowledgeConfluenceCount::Space> KnowledgeConfluenceCount::Space::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Space space;
    space.key = reader.text(QStringLiteral("key"));
    space.name = reader.optionalText(QStringLiteral("name"));
    space.pages = reader.optionalInteger(QStringLiteral("pages"));
    space.attachments = reader.optionalInteger(QStringLiteral("attachments"));
    if (!reader.ok()) return std::nullopt;
    return space;
}

// More forgiving than a counted space: an unreadable page count is left absent and the tree stays,
// with "0" for an id that cannot be read.
std::optional<KnowledgeConfluenceCount::Tree> KnowledgeConfluenceCount::Tree::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    return Tree{members.textOrInteger(Keys::id).value_or(QStringLiteral("0")), members.text(Keys::title),
                members.text(Keys::space), members.integer(Keys::pages)};
}

// An object with none of the three lists still gives a record, with all of them empty, so a
// returned count does not prove that anything was counted.
std::optional<KnowledgeConfluenceCount> KnowledgeConfluenceCount::fromJson(const QJsonValue& value,
                                                                           JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    return KnowledgeConfluenceCount{listAt<Space>(members, Keys::spaces), listAt<Tree>(members, Keys::trees),
                                    listAt<KnowledgeWebsiteLimitReached>(members, Keys::limitsReached)};
}

}  // namespace quenmar
