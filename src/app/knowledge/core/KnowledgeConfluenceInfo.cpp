#include "app/knowledge/core/KnowledgeConfluenceInfo.h"

namespace quenmar {

std::optional<KnowledgeConfluenceInfo> KnowledgeConfluenceInfo::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    return KnowledgeConfluenceInfo{value.toObject()};
}

}  // namespace quenmar
