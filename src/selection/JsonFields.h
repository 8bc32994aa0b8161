#pragma once

// Strict readers of typed JSON fields, shared by the records' fromJson. A number must be integral
// (common/JsonRules.h) and in range for an integer field; a wrong type or range makes the field unreadable.

#include "common/JsonRules.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar::json_fields {

std::optional<std::int64_t> integerInRange(const QJsonValue& value, std::int64_t lowest,
                                           std::int64_t highest);
std::optional<QString> string(const QJsonValue& value);
std::optional<bool> boolean(const QJsonValue& value);

// An optional key: missing or null is "absent" (ok, no value); any other value must read with `read`.
// Returns false when the key is present with an unreadable value.
template <typename T, typename Read>
bool optionalField(const QJsonObject& object, const QString& key, Read read, std::optional<T>& out) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    out = read(value);
    return out.has_value();
}

}  // namespace quenmar::json_fields
