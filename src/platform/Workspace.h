#pragma once

// The running applications of the desktop and which one is in front.

#include "platform/ApplicationFamily.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar::platform {

struct RunningApplication {
    std::int32_t processIdentifier = 0;
    std::optional<QString> bundleIdentifier;  // a stable identifier of the application, when it has one
    std::optional<QString> localizedName;     // the name shown to users, when known
    ApplicationFamily family = ApplicationFamily::other;
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
    // Brings the application's windows to the front; false when it cannot be done.
    virtual bool activate(std::int32_t pid) = 0;
};

}  // namespace quenmar::platform
