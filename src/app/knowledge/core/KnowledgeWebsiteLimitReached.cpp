/*
 * Reads one crawl limit, member by member, so that a bad member costs only itself.
 */
#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"

#include "app/knowledge/core/ForgivingRead.h"

namespace quenmar {

std::optional<KnowledgeWebsiteLimitReached> KnowledgeWebsiteLimitReached::fromJson(const QJsonValue& value,
                                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    if (!reader.ok()) return std::nullopt;
    const QJsonObject object = value.toObject();
    KnowledgeWebsiteLimitReached limit;
    // Read apart from the main reader, so a missing and an unreadable name both end as "a limit":
    // {"limit": 5, "value": "200"} gives "a limit" and 200.
    limit.limit = readForgiving(object, [](JsonObjectReader& member) {
                      return member.optionalText(rawValue(Keys::limit));
                  }).value_or(QStringLiteral("a limit"));
    limit.value = reader.lenientInteger(rawValue(Keys::value));
    return limit;
}

}  // namespace quenmar
