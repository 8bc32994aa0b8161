#pragma once

// The transfer of a model-list request over Qt's network stack, as the model-list program runs it (see
// ModelDiscoveryFetch for what the application sees of it). Asynchronous, on the calling thread's event
// loop.

#include "app/config/ModelDiscoveryFetch.h"

#include <QNetworkAccessManager>
#include <QObject>

namespace quenmar::ModelDiscoveryTransfer {

// Sends `request` as a GET through `network` (on the main thread) and calls `completion` once, on the main
// thread. Destroying `context` first cancels the transfer and the call; destroying `network` ends it
// without a call. Only http and https are sent; any other scheme is answered as an invalid response
// without a transfer, and headers that could change the request (ModelDiscoveryFetch::kUnsendableHeader)
// with that failure. Redirects are followed on the endpoint's own scheme, host and port only, each address
// asked once; one to any other ends the transfer as `redirectedElsewhere`, one back to an address already
// asked or past ModelDiscoveryFetch::kMostRedirects as `tooManyRedirects`.
void fetch(QNetworkAccessManager& network, const ModelDiscoveryRequest& request, AIProvider provider,
           QObject* context, ModelDiscoveryFetch::Completion completion);

}  // namespace quenmar::ModelDiscoveryTransfer
