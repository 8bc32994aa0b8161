#pragma once

// The check Save makes of the trusted CA path before it goes to every engine: blank (no file), or the full
// path of an existing regular file (links followed) of at most 1 MiB. A pipe would hold every engine that
// opens it, a device could be read without end, and a relative path would be looked up in the engine's
// working folder, not where the person found it.

#include "app/config/AppConfigurationError.h"

#include <QString>

#include <optional>

namespace quenmar {

struct TrustedCAFile {
    static constexpr qint64 kLargestFile = 1024 * 1024;

    // The path as stored (surrounding blanks do not count); `invalidTrustedCA` when it cannot be used.
    static std::optional<AppConfigurationError> check(const QString& path);
};

}  // namespace quenmar
