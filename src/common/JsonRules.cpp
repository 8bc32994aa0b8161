#include "common/JsonRules.h"

#include <QCborValue>

namespace quenmar {

std::optional<qint64> jsonInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    // Qt keeps integers of up to 64 bits exactly; the CBOR view tells whole numbers from fractions and
    // from numbers too large for 64 bits, which Qt holds as doubles.
    const QCborValue cbor = QCborValue::fromJsonValue(value);
    if (!cbor.isInteger()) return std::nullopt;
    return cbor.toInteger();
}

}  // namespace quenmar
