#pragma once

// What the Assist controller uses of the application shell: its request flag, alerts, the busy indicator,
// endpoint consent, the extension catalogue, the settings and the application the last selection came
// from. The shell's delegate implements it; tests use a fake host. Main thread only.

#include "app/config/AppConfiguration.h"
#include "app/extensions/core/ExtensionDescription.h"
#include "platform/Workspace.h"

#include <QList>

#include <functional>
#include <optional>

namespace quenmar {

class AssistHost {
public:
    virtual ~AssistHost() = default;

    // True while the shell runs a rewrite or document summary outside the conversations.
    virtual bool requestInProgress() const = 0;
    // The modal "Another Quenmar request is in progress" alert.
    virtual void showRequestInProgressNotice() = 0;
    virtual void updateBusyIndicator() = 0;
    // True when the user agrees to send text to the configured endpoint (asked once per endpoint).
    virtual bool ensureEndpointConsent() = 0;
    // The engine's extension catalogue as last read; empty until the first read.
    virtual QList<ExtensionDescription> extensionCatalog() const = 0;
    // Takes a catalogue read elsewhere; every conversation's window gets it.
    virtual void setExtensionCatalog(const QList<ExtensionDescription>& catalogue) = 0;
    // The administrator's reason when the last read reported extensions as managed by policy.
    virtual std::optional<QString> extensionPolicyReason() const = 0;
    // Reads the extension catalogue again and stores it (a failed read stores the empty list); `done`, when
    // given, gets the stored list later on the main thread.
    virtual void reloadExtensionCatalog(std::function<void(const QList<ExtensionDescription>&)> done) = 0;
    // The delegate's settings.
    virtual AppConfiguration configuration() const = 0;

    // The application the last selection came from; Replace writes back into it.
    virtual std::optional<platform::RunningApplication> rewriteTargetApplication() const = 0;
    virtual void setRewriteTargetApplication(
        const std::optional<platform::RunningApplication>& application) = 0;
};

}  // namespace quenmar
