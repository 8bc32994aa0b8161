#pragma once

// A crawl limit that stopped or cut short a website run. Read leniently: only a value that is not a JSON
// object fails.

#include "common/RawValues.h"
#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct KnowledgeWebsiteLimitReached {
    enum class Keys { limit, value };

    QString limit;                // the engine's limit key such as "maxPages"; "a limit" when it sent none
    std::optional<qint64> value;  // the limit's setting: a JSON integer or a text holding one

    bool operator==(const KnowledgeWebsiteLimitReached&) const = default;

    static std::optional<KnowledgeWebsiteLimitReached> fromJson(const QJsonValue& value,
                                                                JsonDecodeError* error = nullptr);
};

constexpr RawValueTable<KnowledgeWebsiteLimitReached::Keys, 2> rawValueTable(
    KnowledgeWebsiteLimitReached::Keys) {
    using Keys = KnowledgeWebsiteLimitReached::Keys;
    return {{{Keys::limit, "limit"}, {Keys::value, "value"}}};
}

}  // namespace quenmar
