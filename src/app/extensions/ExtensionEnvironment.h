#pragma once

// The extensions' part of every engine's environment, which the application installs for the gateway:
// how many days of metrics history the forecasts read, the certificate authority every connection
// trusts, and a conversation's sign-in to its first attached Splunk source (never inherited from our own
// environment).

#include "app/engine/EngineEnvironmentContributions.h"

#include <memory>

namespace quenmar {

class SplunkPasswordStoring;
namespace platform {
class Preferences;
}

// Both must outlive the installed contributions; `logins` may be null (no sign-ins are sent).
EngineEnvironmentContributions extensionEnvironment(const platform::Preferences& preferences,
                                                    std::shared_ptr<SplunkPasswordStoring> logins);

}  // namespace quenmar
