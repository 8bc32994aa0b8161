#include "platform/Preferences.h"

#include <cmath>

namespace quenmar::platform {

std::optional<qint64> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    // toInteger falls back to its argument when the number is a fraction or out of range, so two
    // different fallbacks agreeing means the number itself is whole.
    const qint64 first = value.toInteger(0);
    const qint64 second = value.toInteger(1);
    if (first != second) return std::nullopt;
    return first;
}

std::optional<bool> Preferences::boolValue(const QString& key) const {
    const auto stored = value(key);
    if (!stored || !stored->isBool()) return std::nullopt;
    return stored->toBool();
}

std::optional<qint64> Preferences::integerValue(const QString& key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    return wholeNumber(*stored);
}

std::optional<double> Preferences::numberValue(const QString& key) const {
    const auto stored = value(key);
    if (!stored || !stored->isDouble()) return std::nullopt;
    return stored->toDouble();
}

std::optional<QString> Preferences::stringValue(const QString& key) const {
    const auto stored = value(key);
    if (!stored || !stored->isString()) return std::nullopt;
    return stored->toString();
}

}  // namespace quenmar::platform
