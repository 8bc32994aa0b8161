#pragma once

// Why a configuration cannot be used. Each case has one complete sentence for the user.

#include <QString>

namespace quenmar {

class AppConfigurationError {
public:
    enum class Case {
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
        // A user name or password inside the endpoint or the metric-embedding endpoint.
        endpointCarriesUserInfo,
        metricEmbeddingEndpointCarriesUserInfo,
        // The trusted CA path (kept beside the configuration) names no usable file.
        invalidTrustedCA,
    };
    // AppConfigurationError::invalidModel and the like name the cases.
    using enum Case;

    constexpr AppConfigurationError(Case kind) : kind_(kind) {}

    Case kind() const { return kind_; }
    // The sentence shown to the user.
    QString message() const;

    bool operator==(const AppConfigurationError&) const = default;

private:
    Case kind_;
};

}  // namespace quenmar
