#include "selection/JsonFields.h"

#include <QCborValue>

#include <cmath>
#include <limits>

namespace quenmar::json_fields {

std::optional<std::int64_t> integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const QCborValue cbor = QCborValue::fromJsonValue(value);
    if (cbor.isInteger()) return cbor.toInteger();
    // An integral number written with a fraction or exponent (1.0, 1e2) still names an integer.
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::optional<std::int64_t> integerInRange(const QJsonValue& value, std::int64_t lowest,
                                           std::int64_t highest) {
    const auto n = integer(value);
    if (!n || *n < lowest || *n > highest) return std::nullopt;
    return n;
}

std::optional<QString> string(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<bool> boolean(const QJsonValue& value) {
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

}  // namespace quenmar::json_fields
