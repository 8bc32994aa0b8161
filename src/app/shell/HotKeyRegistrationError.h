#pragma once

// Why the global shortcut could not be registered.

#include <QString>

namespace quenmar {

struct HotKeyRegistrationError {
    QString message;
    QString description() const { return message; }
    bool operator==(const HotKeyRegistrationError&) const = default;
};

}  // namespace quenmar
