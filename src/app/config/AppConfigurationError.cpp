/*
 * Turns the kind held by a configuration error into the one sentence the person reads. The kind is
 * the whole state, so equal errors read alike and the text can be built afresh on demand. Ranges
 * are spelled out as words here.
 */
#include "app/config/AppConfigurationError.h"

#include "app/config/UrlUserInfo.h"

namespace quenmar {

// The limits quoted below are plain text, not derived from the constants in AppConfiguration, so a
// changed limit has to be changed in both places.
QString AppConfigurationError::message() const {
    switch (kind_) {
        case Case::invalidEndpoint:
            return QStringLiteral("Enter a valid HTTP or HTTPS provider endpoint.");
        case Case::invalidModel:
            return QStringLiteral("Enter a model name.");
        case Case::remoteEndpointRequiresOptIn:
            return QStringLiteral("Enable remote Ollama access to connect outside this computer.");
        case Case::localEndpointMustUseHTTP:
            return QStringLiteral("The local Ollama endpoint must use HTTP.");
        case Case::invalidTimeout:
            return QStringLiteral("Timeout must be between 1,000 and 300,000 milliseconds.");
        // The error does not carry the provider, so one sentence names both ranges: 1.5 fits the
        // first but not Anthropic's.
        case Case::invalidTemperature:
            return QStringLiteral(
                "Temperature must be between 0 and 2 (Anthropic: 0 to 1), or blank for defaults.");
        case Case::invalidContextTokens:
            return QStringLiteral(
                "Context window must be between 512 and 2,000,000 tokens, or blank to ask the model.");
        case Case::invalidHotKey:
            return QStringLiteral("Choose a valid global shortcut.");
        case Case::authenticationRequiresHTTPS:
            return QStringLiteral(
                "Remote OpenAI-compatible endpoints and API-key authentication require HTTPS.");
        case Case::cloudProviderRequiresAuthentication:
            return QStringLiteral("Anthropic endpoints require API key authentication.");
        case Case::cloudConsentRequired:
            return QStringLiteral("Review and accept the endpoint data warning before using this provider.");
        case Case::invalidAnthropicWorkspaceID:
            return QStringLiteral("Anthropic Workspace ID must start with wrkspc_.");
        // Both login refusals come from one helper and differ just in the field and the
        // alternative passed to it.
        case Case::endpointCarriesUserInfo:
            return urlUserInfoRefusal(QStringLiteral("Endpoint"), QStringLiteral("an API key"));
        case Case::metricEmbeddingEndpointCarriesUserInfo:
            return urlUserInfoRefusal(QStringLiteral("Embedding endpoint"),
                                      QStringLiteral("the Embedding key field"));
        case Case::invalidTrustedCA:
            return QStringLiteral("Trusted CA must be the full path of an existing file of at most 1 MB.");
    }
    // Reached only with a value outside the enumerators, since each case returns. Leaving out a
    // default label lets the compiler warn about a case without a sentence.
    return {};
}

}  // namespace quenmar
