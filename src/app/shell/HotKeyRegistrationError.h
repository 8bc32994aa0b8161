#pragma once

// Why the global shortcut could not be registered.

#include <QString>

namespace quenmar {

class HotKeyRegistrationError {
public:
    HotKeyRegistrationError(QString message) : message_(std::move(message)) {}

    // The sentence shown to the user.
    const QString& message() const { return message_; }

    bool operator==(const HotKeyRegistrationError&) const = default;

private:
    QString message_;
};

}  // namespace quenmar
