#pragma once

// The extensions' part of every engine's environment, which the application installs for the gateway:
// how many days of metrics history the forecasts read, the certificate authority every connection
// trusts, and a conversation's sign-in to its first attached Splunk source (never inherited from our own
// environment).

#include "app/engine/EngineEnvironmentContributions.h"
#include "app/extensions/core/SecretStores.h"

#include <memory>

namespace quenmar {

namespace platform {
class Preferences;
}

// The preferences must outlive the installed contributions; without the login store among `stores` no
// sign-ins are sent.
EngineEnvironmentContributions extensionEnvironment(const platform::Preferences& preferences,
                                                    SecretStores stores);

}  // namespace quenmar
