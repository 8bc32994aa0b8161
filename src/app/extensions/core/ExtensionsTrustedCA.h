#pragma once

// The certificate-authority file trusted by every extension connection: the preference "tlsTrustedCA"
// (a path) trimmed of spaces and tabs, not of line breaks; the empty text when unset.

#include "platform/Preferences.h"

#include <QString>

namespace quenmar {

struct ExtensionsTrustedCA {
    static inline const QString key = QStringLiteral("tlsTrustedCA");

    static QString read(const platform::Preferences& preferences);
};

}  // namespace quenmar
