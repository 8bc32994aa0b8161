#pragma once

// Whether this build carries the extensions: the build-information value "QuenmarExtensionsPackaged".

#include <QVariant>

#include <optional>

namespace quenmar {

struct ExtensionsPackaging {
    static inline const QString key = QStringLiteral("QuenmarExtensionsPackaged");

    // A boolean (or a number that is exactly 0 or 1) is taken as it is; a text is false only for "false",
    // "no", "0" or "off" in any case (not trimmed); a missing value or any other kind is true.
    static bool isIncluded(const std::optional<QVariant>& value);
};

}  // namespace quenmar
