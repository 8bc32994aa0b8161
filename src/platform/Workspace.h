#pragma once

// The running applications of the desktop and which one is in front.

#include "platform/ApplicationFamily.h"

#include <QList>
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
    // The process of the front application alone: asks nothing of the application itself, so it is quick
    // whatever that program does (describing it may ask it over accessibility).
    virtual std::optional<std::int32_t> frontmostProcess() {
        const std::optional<RunningApplication> front = frontmostApplication();
        return front ? std::optional<std::int32_t>(front->processIdentifier) : std::nullopt;
    }
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
    // Brings the application's windows to the front; false when it cannot be done.
    virtual bool activate(std::int32_t pid) = 0;
    // The application's process by each number it has in nested process namespaces, outermost first (the
    // number this process knows it by first): a sandboxed application names its windows, and is named here,
    // by its innermost. Empty when the desktop cannot tell.
    virtual QList<std::int32_t> processNumbers(std::int32_t pid) {
        (void)pid;
        return {};
    }
};

}  // namespace quenmar::platform
