#pragma once

// A Confluence source's saved settings and state, as the engine reports them. Carried whole for now:
// the record keeps the engine's object and compares by it.

#include "common/RecordJson.h"

#include <QJsonObject>

#include <optional>

namespace quenmar {

struct KnowledgeConfluenceInfo {
    QJsonObject object;

    bool operator==(const KnowledgeConfluenceInfo&) const = default;

    // Fails only when the value is not a JSON object.
    static std::optional<KnowledgeConfluenceInfo> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
