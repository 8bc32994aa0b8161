/*
 * Holds one registration state that registerItem and unregisterItem switch between enabled and
 * notRegistered, unless a failure is set, which both then return while leaving the state alone.
 */
#pragma once

// A login-item registration in memory, with scripted failures and a count of each call.

#include "platform/LoginItemService.h"

#include <optional>

namespace quenmar::test {

class FakeLoginItemService final : public platform::LoginItemService {
public:
    platform::LoginItemStatus status() const override { return state; }
    Result<void, platform::LoginItemServiceError> registerItem() override {
        // Counted before the failure check, so failed attempts are included.
        ++registrations;
        if (failure) return *failure;
        state = platform::LoginItemStatus::enabled;
        return {};
    }
    Result<void, platform::LoginItemServiceError> unregisterItem() override {
        ++unregistrations;
        if (failure) return *failure;
        state = platform::LoginItemStatus::notRegistered;
        return {};
    }

    platform::LoginItemStatus state = platform::LoginItemStatus::notRegistered;
    // Stays in force until the test resets it, so it is not used up by one call.
    std::optional<platform::LoginItemServiceError> failure;
    int registrations = 0;
    int unregistrations = 0;
};

}  // namespace quenmar::test
