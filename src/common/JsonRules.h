#pragma once

// The rules every JSON reader of the program shares.

#include <QJsonValue>

#include <optional>

namespace quenmar {

// The value as a signed 64-bit integer when it is a JSON number with a whole value in that range (a
// whole number written with a fraction part or an exponent counts: 3.0 and 1e2 do; 2.5, 2^63 and text
// do not).
std::optional<qint64> jsonInteger(const QJsonValue& value);

}  // namespace quenmar
