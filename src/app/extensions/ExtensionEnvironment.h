#pragma once

// The extensions' part of every engine's environment, which the application installs for the gateway:
// how many days of metrics history the forecasts read, the certificate authority every connection
// trusts, and what the secret stores add for a conversation's attached sources (a stored sign-in), whose
// variables are never inherited from our own environment.

#include "app/engine/EngineEnvironmentContributions.h"
#include "app/extensions/core/SecretStores.h"

namespace quenmar {

namespace platform {
class Preferences;
}

// The preferences must outlive the installed contributions; every store of `stores` is asked what it adds
// to a question (NamedSecretStore::engineVariables).
EngineEnvironmentContributions extensionEnvironment(const platform::Preferences& preferences,
                                                    SecretStores stores);

}  // namespace quenmar
