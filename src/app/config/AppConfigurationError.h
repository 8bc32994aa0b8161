#pragma once

// Why a configuration cannot be used. Each case has one complete sentence for the user.

#include <QString>

namespace quenmar {

enum class AppConfigurationError {
    invalidEndpoint,
    invalidModel,
    remoteEndpointRequiresOptIn,
    localEndpointMustUseHTTP,
    invalidTimeout,
    invalidTemperature,
    invalidContextTokens,
    invalidHotKey,
    authenticationRequiresHTTPS,
    cloudProviderRequiresAuthentication,
    cloudConsentRequired,
    invalidAnthropicWorkspaceID,
};

QString message(AppConfigurationError error);

}  // namespace quenmar
