/*
 * Gives the text shown for a failure: its stored message, or a fixed sentence when the engine
 * could not run.
 */
#include "app/extensions/core/PostgresExtensionError.h"

namespace quenmar {

QString PostgresExtensionError::message() const {
    switch (kind_) {
        case Case::failed:
            return message_;
        case Case::engineUnavailable:
            return QStringLiteral("Could not run the Quenmar engine. Reinstall Quenmar.");
    }
    return message_;
}

}  // namespace quenmar
