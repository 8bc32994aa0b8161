#pragma once

// Starting the application when the user logs in: one registration kept by the desktop, not by us.

#include "common/Result.h"

#include <QString>

namespace quenmar::platform {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// What the desktop answered when a registration could not be changed.
class LoginItemServiceError {
public:
    LoginItemServiceError(QString message) : message_(std::move(message)) {}

    // The sentence shown to the user.
    const QString& message() const { return message_; }

    bool operator==(const LoginItemServiceError&) const = default;

private:
    QString message_;
};

class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    virtual LoginItemStatus status() const = 0;
    virtual Result<void, LoginItemServiceError> registerItem() = 0;
    virtual Result<void, LoginItemServiceError> unregisterItem() = 0;
};

}  // namespace quenmar::platform
