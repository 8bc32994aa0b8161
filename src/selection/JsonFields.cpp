/*
 * Each reader checks the value's type before converting it and returns nullopt on a mismatch.
 */
#include "selection/JsonFields.h"

#include "common/JsonRules.h"

namespace quenmar::json_fields {

std::optional<std::int64_t> integerInRange(const QJsonValue& value, std::int64_t lowest,
                                           std::int64_t highest) {
    const auto n = jsonInteger(value);
    if (!n || *n < lowest || *n > highest) return std::nullopt;
    return n;
}

std::optional<QString> string(const QJsonValue& value) {
    // Without this test toString() would turn a number such as 5 into an empty string, which looks
    // like valid text.
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<bool> boolean(const QJsonValue& value) {
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

}  // namespace quenmar::json_fields
