#pragma once

// The accessibility interface of other applications over AT-SPI (libatspi on the accessibility bus).
//
// Elements: the system-wide element (whose focused element is the one of the front window's process), one
// element per application process, and the objects of an application's tree. Text offsets are reported in
// UTF-16 units whatever the toolkit counts in. Calls are synchronous; each waits at most
// kCallTimeoutSeconds for an application, and an application that let a call run out is answered
// "cannot complete" at once for a short while, so that an unresponsive application cannot hold a caller
// for long. A read (beginRead to endRead) has one deadline for all of its calls, its thread's own. Calls
// from any thread run on the accessibility thread (see AtspiCall.h), never on the application's.

#include "platform/Accessibility.h"

namespace quenmar::platform {

class X11Workspace;

inline constexpr double kCallTimeoutSeconds = 0.5;

class AtspiAccessibility final : public Accessibility {
public:
    explicit AtspiAccessibility(X11Workspace& workspace);

    // Whether accessibility is switched on for the session (org.a11y.Status IsEnabled on the session bus).
    // With `prompt`, switches it on when it is off: applications started from then on expose themselves
    // (GTK ones always do). The answer is the state found before switching.
    bool isProcessTrusted(bool prompt) override;
    AXElementRef systemWideElement() override;
    AXElementRef applicationElement(std::int32_t pid) override;
    void beginRead(double seconds) override;
    void endRead() override;
    bool answersNothingForNow(std::int32_t pid) override;

private:
    bool isProcessTrustedHere(bool prompt);

    X11Workspace& workspace_;
};

}  // namespace quenmar::platform
