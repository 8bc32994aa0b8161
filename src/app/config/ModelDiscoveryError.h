#pragma once

// Why no model list could be had from the configured endpoint.

#include "common/RawValues.h"

#include <QString>

namespace quenmar {

class ModelDiscoveryError {
public:
    // `tooLarge`: the reply outgrew what any model list needs (raised by whoever reads it).
    // `redirectedElsewhere`: the endpoint sent the request on to another address (another scheme, host name
    // or port, be it the same server under another name), where the request, API key included, was not
    // sent (raised by whoever sends it).
    // `redirectWithoutAddress`: the endpoint answered with a redirect whose address is missing or cannot be
    // read (raised by whoever sends it).
    // `tooManyRedirects`: the endpoint's redirects on its own server came back to an address already asked,
    // or went on past any chain a server needs (raised by whoever sends it).
    enum class Case {
        unsuccessfulResponse,
        invalidEndpoint,
        invalidResponse,
        noModels,
        tooLarge,
        redirectedElsewhere,
        tooManyRedirects,
        redirectWithoutAddress
    };

    // The reply's HTTP status was not a success (raised by whoever sent the request).
    static ModelDiscoveryError unsuccessfulResponse(int status) {
        return {Case::unsuccessfulResponse, status};
    }
    static ModelDiscoveryError invalidEndpoint() { return {Case::invalidEndpoint, 0}; }
    static ModelDiscoveryError invalidResponse() { return {Case::invalidResponse, 0}; }
    static ModelDiscoveryError noModels() { return {Case::noModels, 0}; }
    static ModelDiscoveryError tooLarge() { return {Case::tooLarge, 0}; }
    static ModelDiscoveryError redirectedElsewhere() { return {Case::redirectedElsewhere, 0}; }
    static ModelDiscoveryError tooManyRedirects() { return {Case::tooManyRedirects, 0}; }
    static ModelDiscoveryError redirectWithoutAddress() { return {Case::redirectWithoutAddress, 0}; }

    Case kind() const { return kind_; }
    // The HTTP status of `unsuccessfulResponse`; 0 otherwise.
    int status() const { return status_; }

    // The sentence shown to the user.
    QString message() const;

    friend bool operator==(const ModelDiscoveryError&, const ModelDiscoveryError&) = default;

private:
    ModelDiscoveryError(Case kind, int status) : kind_(kind), status_(status) {}

    Case kind_;
    int status_;
};

// The cases' names where an error is handed on as text (the model-list program's answer).
constexpr RawValueTable<ModelDiscoveryError::Case, 8> rawValueTable(ModelDiscoveryError::Case) {
    using enum ModelDiscoveryError::Case;
    return {{{unsuccessfulResponse, "unsuccessfulResponse"},
             {invalidEndpoint, "invalidEndpoint"},
             {invalidResponse, "invalidResponse"},
             {noModels, "noModels"},
             {tooLarge, "tooLarge"},
             {redirectedElsewhere, "redirectedElsewhere"},
             {tooManyRedirects, "tooManyRedirects"},
             {redirectWithoutAddress, "redirectWithoutAddress"}}};
}

}  // namespace quenmar
