#include "app/config/modellist/ModelDiscoveryTransfer.h"

#include "app/config/ModelDiscovery.h"
#include "common/DeliverOn.h"
#include "common/UrlOrigin.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace quenmar::ModelDiscoveryTransfer {
namespace {

using ModelDiscoveryFetch::kLargestReply;
using ModelDiscoveryFetch::Outcome;

constexpr qint64 kReadBuffer = 64 * 1024;

// What one transfer has read so far, and why it was cut short.
struct Transfer {
    QByteArray body;
    bool tooLarge = false;
    bool pastDeadline = false;
    bool redirectedElsewhere = false;
};

ModelListFetchError discoveryFailure(ModelDiscoveryError error) {
    return ModelListFetchError{error, {}};
}
ModelListFetchError transferFailure(QString description) {
    return ModelListFetchError{std::nullopt, description};
}

// Takes what has arrived into the transfer's body; false once the body outgrows a model list.
bool collect(QNetworkReply* reply, Transfer& transfer) {
    while (!transfer.tooLarge && reply->bytesAvailable() > 0) {
        transfer.body += reply->read(kLargestReply + 1 - transfer.body.size());
        transfer.tooLarge = transfer.body.size() > kLargestReply;
    }
    if (transfer.tooLarge) transfer.body.clear();
    return !transfer.tooLarge;
}

Outcome outcome(QNetworkReply* reply, AIProvider provider, Transfer& transfer) {
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    if (transfer.redirectedElsewhere) return discoveryFailure(ModelDiscoveryError::redirectedElsewhere());
    if (transfer.tooLarge) {
        // A refusal with a long page is still a refusal.
        if (status.isValid() && (code < 200 || code > 299))
            return discoveryFailure(ModelDiscoveryError::unsuccessfulResponse(code));
        return discoveryFailure(ModelDiscoveryError::tooLarge());
    }
    // Nothing else aborts these transfers (a destroyed context takes the completion with it), so a cancelled
    // one ran out of time.
    if (transfer.pastDeadline || error == QNetworkReply::OperationCanceledError ||
        error == QNetworkReply::TimeoutError) {
        return transferFailure(ModelDiscoveryFetch::kTimedOut);
    }
    // Connection and proxy failures: no reply at all.
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) {
        return transferFailure(reply->errorString());
    }
    if (!status.isValid()) {
        if (error != QNetworkReply::NoError) return transferFailure(reply->errorString());
        return discoveryFailure(ModelDiscoveryError::invalidResponse());
    }
    if (code < 200 || code > 299) return discoveryFailure(ModelDiscoveryError::unsuccessfulResponse(code));
    if (error != QNetworkReply::NoError) return transferFailure(reply->errorString());

    if (!collect(reply, transfer)) return discoveryFailure(ModelDiscoveryError::tooLarge());
    auto names = ModelDiscovery::models(transfer.body, provider);
    if (!names) return discoveryFailure(names.error());
    return std::move(*names);
}

// A header name is a token (RFC 9110), so no line break, NUL, blank or colon can end it early or start
// another header; the host is the address's own, never a header's.
bool isSendableName(const QByteArray& name) {
    static const QByteArray punctuation = "!#$%&'*+-.^_`|~";
    const auto tokenCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               punctuation.contains(c);
    };
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), tokenCharacter) &&
           name.compare("Host", Qt::CaseInsensitive) != 0;
}

// A line break in a value would start a header of its own; a NUL ends it early for some servers.
bool isSendableValue(const QByteArray& value) {
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// Checked here whatever the caller checked: this program is what sends the headers.
bool isSendable(const QList<ModelDiscoveryRequest::Header>& headers) {
    return std::all_of(headers.cbegin(), headers.cend(), [](const ModelDiscoveryRequest::Header& header) {
        return isSendableName(header.name) && isSendableValue(header.value);
    });
}

QNetworkRequest networkRequest(const ModelDiscoveryRequest& request) {
    QNetworkRequest sent(request.url);
    // Each redirect is looked at before it is followed (see fetch): the headers carry the API key.
    sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    sent.setTransferTimeout(request.transferTimeout > 0 ? request.transferTimeout
                                                        : ModelDiscoveryRequest::kDefaultTransferTimeout);
    for (const ModelDiscoveryRequest::Header& header : request.headers) {
        // An empty value is still sent; Qt drops a header whose value is a null byte array.
        sent.setRawHeader(header.name, header.value.isNull() ? QByteArray("") : header.value);
    }
    return sent;
}

}  // namespace

void fetch(QNetworkAccessManager& network, const ModelDiscoveryRequest& request, AIProvider provider,
           QObject* context, ModelDiscoveryFetch::Completion completion) {
    const QString scheme = request.url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
        deliverOn(context,
                  std::move(completion))(Outcome(discoveryFailure(ModelDiscoveryError::invalidResponse())));
        return;
    }
    if (!isSendable(request.headers)) {
        deliverOn(context,
                  std::move(completion))(Outcome(transferFailure(ModelDiscoveryFetch::kUnsendableHeader)));
        return;
    }
    const QNetworkRequest sent = networkRequest(request);
    QNetworkReply* reply = network.get(sent);
    // The network thread stops reading from the server while this much waits unread, so a server that
    // sends faster than this thread takes the body is held back rather than buffered without bound.
    reply->setReadBufferSize(kReadBuffer);
    const auto transfer = std::make_shared<Transfer>();
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // The headers, API key included, go to the endpoint's own server only: a redirect on it is followed,
    // one to another scheme, host or port ends the transfer before anything is sent there.
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, transfer, origin = UrlOrigin::of(request.url)](const QUrl& target) {
                         if (UrlOrigin::of(reply->url().resolved(target)) == origin) {
                             emit reply->redirectAllowed();
                             return;
                         }
                         transfer->redirectedElsewhere = true;
                         reply->abort();
                     });
    // Read as it arrives, so that no more than a model list's worth is ever held; a server that never stops
    // sending is cut off there.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer] {
        if (!collect(reply, *transfer)) reply->abort();
    });
    // The transfer time-out only notices silence: a server that trickles bytes for ever meets this one.
    QTimer::singleShot(sent.transferTimeout(), reply, [reply, transfer] {
        transfer->pastDeadline = true;
        reply->abort();
    });
    const auto delivery = std::make_shared<QMetaObject::Connection>();
    *delivery = QObject::connect(reply, &QNetworkReply::finished, context,
                                 [reply, provider, transfer, completion = std::move(completion)] {
                                     completion(outcome(reply, provider, *transfer));
                                 });
    // The context's connections are still in place while it announces its destruction, and abort() finishes
    // the reply at once: drop the delivery first.
    QObject::connect(context, &QObject::destroyed, reply, [reply, delivery] {
        QObject::disconnect(*delivery);
        reply->abort();
    });
}

}  // namespace quenmar::ModelDiscoveryTransfer
