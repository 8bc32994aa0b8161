#include "app/engine/ExtensionFailure.h"

namespace quenmar {

QString ExtensionFailure::message() const {
    switch (kind_) {
        case Case::failed:
            return message_;
        case Case::engineUnavailable:
            return QStringLiteral("Could not run the Quenmar engine. Reinstall Quenmar.");
    }
    return message_;
}

}  // namespace quenmar
