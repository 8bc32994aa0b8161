#include "app/config/AppConfigurationError.h"

namespace quenmar {

QString message(AppConfigurationError error) {
    switch (error) {
        case AppConfigurationError::invalidEndpoint:
            return QStringLiteral("Enter a valid HTTP or HTTPS provider endpoint.");
        case AppConfigurationError::invalidModel:
            return QStringLiteral("Enter a model name.");
        case AppConfigurationError::remoteEndpointRequiresOptIn:
            return QStringLiteral("Enable remote Ollama access to connect outside this Mac.");
        case AppConfigurationError::localEndpointMustUseHTTP:
            return QStringLiteral("The local Ollama endpoint must use HTTP.");
        case AppConfigurationError::invalidTimeout:
            return QStringLiteral("Timeout must be between 1,000 and 300,000 milliseconds.");
        case AppConfigurationError::invalidTemperature:
            return QStringLiteral(
                "Temperature must be between 0 and 2 (Anthropic: 0 to 1), or blank for defaults.");
        case AppConfigurationError::invalidContextTokens:
            return QStringLiteral(
                "Context window must be between 512 and 2,000,000 tokens, or blank to ask the model.");
        case AppConfigurationError::invalidHotKey:
            return QStringLiteral("Choose a valid global shortcut.");
        case AppConfigurationError::authenticationRequiresHTTPS:
            return QStringLiteral(
                "Remote OpenAI-compatible endpoints and API-key authentication require HTTPS.");
        case AppConfigurationError::cloudProviderRequiresAuthentication:
            return QStringLiteral("Anthropic endpoints require API key authentication.");
        case AppConfigurationError::cloudConsentRequired:
            return QStringLiteral("Review and accept the endpoint data warning before using this provider.");
        case AppConfigurationError::invalidAnthropicWorkspaceID:
            return QStringLiteral("Anthropic Workspace ID must start with wrkspc_.");
    }
    return {};
}

}  // namespace quenmar
