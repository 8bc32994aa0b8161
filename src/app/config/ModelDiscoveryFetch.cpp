#include "app/config/ModelDiscoveryFetch.h"

#include "app/config/ModelDiscovery.h"
#include "common/DeliverOn.h"

#include <QMetaObject>
#include <QNetworkReply>

#include <memory>

namespace quenmar::ModelDiscoveryFetch {
namespace {

using Outcome = Result<QStringList, ModelListFetchError>;

ModelListFetchError discoveryFailure(ModelDiscoveryError error) {
    return ModelListFetchError{error, {}};
}
ModelListFetchError transferFailure(QString description) {
    return ModelListFetchError{std::nullopt, description};
}

Outcome outcome(QNetworkReply* reply, AIProvider provider) {
    const QNetworkReply::NetworkError error = reply->error();
    // Nothing else aborts these transfers (a destroyed context takes the completion with it), so a cancelled
    // one ran out of time.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        return transferFailure(kTimedOut);
    }
    // Connection and proxy failures: no reply at all.
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) {
        return transferFailure(reply->errorString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (error != QNetworkReply::NoError) return transferFailure(reply->errorString());
        return discoveryFailure(ModelDiscoveryError::invalidResponse());
    }
    const int code = status.toInt();
    if (code < 200 || code > 299) return discoveryFailure(ModelDiscoveryError::unsuccessfulResponse(code));
    if (error != QNetworkReply::NoError) return transferFailure(reply->errorString());

    auto names = ModelDiscovery::models(reply->readAll(), provider);
    if (!names) return discoveryFailure(names.error());
    return std::move(*names);
}

}  // namespace

void fetch(QNetworkAccessManager& network, QNetworkRequest request, AIProvider provider, QObject* context,
           Completion completion) {
    const QString scheme = request.url().scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
        deliverOn(context,
                  std::move(completion))(Outcome(discoveryFailure(ModelDiscoveryError::invalidResponse())));
        return;
    }
    if (request.transferTimeout() <= 0)
        request.setTransferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant);

    QNetworkReply* reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    const auto delivery = std::make_shared<QMetaObject::Connection>();
    *delivery = QObject::connect(
        reply, &QNetworkReply::finished, context,
        [reply, provider, completion = std::move(completion)] { completion(outcome(reply, provider)); });
    // The context's connections are still in place while it announces its destruction, and abort() finishes
    // the reply at once: drop the delivery first.
    QObject::connect(context, &QObject::destroyed, reply, [reply, delivery] {
        QObject::disconnect(*delivery);
        reply->abort();
    });
}

}  // namespace quenmar::ModelDiscoveryFetch
