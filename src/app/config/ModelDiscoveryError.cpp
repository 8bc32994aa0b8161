/*
 * Gives the user's sentence for each kind of discovery error. The stored status appears in just
 * one of them: 404 reads as "The model-list endpoint returned HTTP 404."
 */
#include "app/config/ModelDiscoveryError.h"

namespace quenmar {

QString ModelDiscoveryError::message() const {
    switch (kind_) {
        case Case::unsuccessfulResponse:
            return QStringLiteral("The model-list endpoint returned HTTP %1.").arg(status_);
        case Case::invalidEndpoint:
            return QStringLiteral("Could not derive a model-list endpoint from the provider endpoint.");
        case Case::invalidResponse:
            return QStringLiteral("The model-list endpoint returned an invalid response.");
        case Case::noModels:
            // The one text that reports a working connection: the reply was well formed but left
            // no usable name, so the user is pointed to typing one.
            return QStringLiteral(
                "Connected successfully, but the endpoint returned no models. You can still enter a model "
                "name "
                "manually.");
        case Case::tooLarge:
            // The figure is written out here and must follow ModelDiscoveryFetch::kLargestReply,
            // which is 1024 * 1024 bytes.
            return QStringLiteral(
                "The model-list endpoint sent more than 1 MB; a model list is far smaller.");
        case Case::redirectedElsewhere:
            return QStringLiteral(
                "The model-list endpoint redirected to another address (another scheme, host name or "
                "port); the request was not sent there. Check the endpoint address.");
        case Case::tooManyRedirects:
            return QStringLiteral(
                "The model-list endpoint sent too many redirects; no model list was reached. Check the "
                "endpoint address.");
        case Case::redirectWithoutAddress:
            return QStringLiteral(
                "The model-list endpoint sent a redirect without a usable address; no model list was "
                "reached. Check the endpoint address.");
    }
    // Every kind returns above; the switch has no default, so a new kind without a sentence would
    // end here with empty text.
    return {};
}

}  // namespace quenmar
