/*
 * Narrows a stored JSON value to one type per read. The reads go through the virtual value(), so a
 * forced value of the wrong type gives no value and the user's own is not tried instead.
 */
#include "platform/Preferences.h"

#include "common/JsonRules.h"

namespace quenmar::platform {

std::optional<bool> Preferences::boolValue(const QString& key) const {
    const auto stored = value(key);
    if (!stored || !stored->isBool()) return std::nullopt;
    return stored->toBool();
}

std::optional<qint64> Preferences::integerValue(const QString& key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    return jsonInteger(*stored);
}

std::optional<double> Preferences::numberValue(const QString& key) const {
    const auto stored = value(key);
    // Whole numbers pass too: a stored 3 reads as 3.0.
    if (!stored || !stored->isDouble()) return std::nullopt;
    return stored->toDouble();
}

std::optional<QString> Preferences::stringValue(const QString& key) const {
    const auto stored = value(key);
    if (!stored || !stored->isString()) return std::nullopt;
    return stored->toString();
}

}  // namespace quenmar::platform
