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

// "--ssl-mode", "--ssl-ca", "--ssl-cert", "--ssl-key", each only with a non-empty value (PostgreSQL, MySQL
// and Redis name their TLS flags alike).
inline QStringList tlsFileArguments(const std::optional<QString>& mode, const std::optional<QString>& ca,
                                    const std::optional<QString>& cert, const std::optional<QString>& key) {
    QStringList arguments;
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-mode"), mode);
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-ca"), ca);
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-cert"), cert);
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-key"), key);
    return arguments;
}

// The seconds in decimal, or "default" when absent.
inline QString limitValue(const std::optional<qint64>& seconds) {
    return seconds ? QString::number(*seconds) : QStringLiteral("default");
}

}  // namespace quenmar
