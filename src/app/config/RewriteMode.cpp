/*
 * Maps each rewrite mode to the name shown to the user, apart from the raw values that the
 * header's table holds.
 */
#include "app/config/RewriteMode.h"

namespace quenmar {

QString title(RewriteMode mode) {
    switch (mode) {
        case RewriteMode::grammar:
            return QStringLiteral("Fix grammar");
        case RewriteMode::professional:
            return QStringLiteral("Professional");
        case RewriteMode::friendly:
            return QStringLiteral("Friendly");
        case RewriteMode::concise:
            return QStringLiteral("Concise");
        case RewriteMode::technical:
            return QStringLiteral("Clear technical");
        case RewriteMode::sanitize:
            return QStringLiteral("Sanitize");
        case RewriteMode::summarize:
            return QStringLiteral("Summarize");
        case RewriteMode::keyPoints:
            return QStringLiteral("Key points");
    }
    // Reached only by a value outside the enumerators, such as a bad cast, which gets an empty
    // title.
    return {};
}

}  // namespace quenmar
