#pragma once

// Sends a model-list request (ModelDiscovery::request) and turns the reply into model names: a reply that
// is not HTTP is an invalid response, an HTTP status outside 200-299 an unsuccessful one, and the body goes
// to ModelDiscovery::models. Asynchronous, on the calling thread's event loop. The request's transfer
// time-out ends a transfer whose server has gone silent and is also the deadline of the whole transfer; a
// body longer than `kLargestReply` is refused (`ModelDiscoveryError::tooLarge`) as soon as it gets there.

#include "app/config/AIProvider.h"
#include "app/config/ModelDiscoveryError.h"
#include "common/Result.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar {

// Why a fetch gave no names: the reply came back and the model list could not be had from it (`discovery`),
// or the transfer itself failed (`transferFailure` says how, for "Connection failed: " + it).
struct ModelListFetchError {
    std::optional<ModelDiscoveryError> discovery;
    QString transferFailure;

    QString message() const { return discovery ? discovery->message() : transferFailure; }
    friend bool operator==(const ModelListFetchError&, const ModelListFetchError&) = default;
};

namespace ModelDiscoveryFetch {

using Completion = std::function<void(Result<QStringList, ModelListFetchError>)>;

// The description of a transfer that ran out of time.
inline const QString kTimedOut = QStringLiteral("The request timed out.");
// The most a reply body may hold: a list of hundreds of models is a few tens of kilobytes.
inline constexpr qint64 kLargestReply = 1024 * 1024;

// Sends `request` as a GET through `network` (which must outlive the transfer) and calls `completion` once,
// on `context`'s thread. Destroying `context` first cancels the transfer and the call. Only http and https
// are sent; any other scheme is answered as an invalid response without a transfer.
void fetch(QNetworkAccessManager& network, QNetworkRequest request, AIProvider provider, QObject* context,
           Completion completion);

}  // namespace ModelDiscoveryFetch
}  // namespace quenmar
