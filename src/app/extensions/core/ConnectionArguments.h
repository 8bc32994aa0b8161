#pragma once

// The small rules every connection family's argument builders follow: a flag and its value only for a
// value that is present and non-empty (nothing is trimmed here; the forms trim what they trim), and a
// limit written in decimal or as the word "default" for the engine's own.

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

inline bool isNonEmpty(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

// Appends `flag` and the value when the value is present and non-empty.
inline void appendIfNonEmpty(QStringList& arguments, const QString& flag,
                             const std::optional<QString>& value) {
    if (isNonEmpty(value)) arguments << flag << *value;
}

// The seconds in decimal, or "default" when absent.
inline QString limitValue(const std::optional<qint64>& seconds) {
    return seconds ? QString::number(*seconds) : QStringLiteral("default");
}

}  // namespace quenmar
