#include "app/config/modellist/ModelDiscoveryTransfer.h"

#include "app/config/ModelDiscovery.h"
#include "common/DeliverOn.h"
#include "common/UrlOrigin.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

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
    bool tooManyRedirects = false;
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
    if (transfer.tooManyRedirects) return discoveryFailure(ModelDiscoveryError::tooManyRedirects());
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

// A value is a header's text (RFC 9110): visible ASCII, with spaces and tabs. A line break would start a
// header of its own, a NUL ends it early for some servers, and other control characters, DEL and bytes
// beyond ASCII (U+2028 and U+0085 among them) are read as line ends, dropped or re-encoded on the way by one
// program or another. No key, version or workspace id needs them. Blanks at either end are the recipient's
// to drop, and the bearer of an empty key ends in one.
bool isSendableValue(const QByteArray& value) {
    return std::all_of(value.cbegin(), value.cend(),
                       [](char c) { return (c >= 0x21 && c <= 0x7e) || c == ' ' || c == '\t'; });
}

// Checked here whatever the caller checked: this program is what sends the headers.
bool isSendable(const QList<ModelDiscoveryRequest::Header>& headers) {
    return std::all_of(headers.cbegin(), headers.cend(), [](const ModelDiscoveryRequest::Header& header) {
        return isSendableName(header.name) && isSendableValue(header.value);
    });
}

// Where a reply sends the request on, when it does: the statuses that repeat the request elsewhere, with
// the address resolved against the one asked (a relative Location is common).
std::optional<QUrl> redirectTarget(QNetworkReply* reply) {
    static constexpr int kRedirects[] = {301, 302, 303, 307, 308};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() ||
        std::find(std::begin(kRedirects), std::end(kRedirects), status.toInt()) == std::end(kRedirects))
        return std::nullopt;
    const QByteArray location = reply->rawHeader("Location").trimmed();
    if (location.isEmpty()) return std::nullopt;
    return reply->url().resolved(QUrl::fromEncoded(location)).adjusted(QUrl::RemoveFragment);
}

// One model-list request, sent to the endpoint and then, redirect by redirect, to the addresses on the
// endpoint's own server that the replies name. Each address is asked once: Qt's own following of a chain
// asked the last address again and again and reported its interim status, so the chain is walked here.
// One deadline holds for the whole walk; the transfer time-out for each request's silence.
class Walk : public QObject {
public:
    Walk(QNetworkAccessManager& network, ModelDiscoveryRequest request, AIProvider provider,
         ModelDiscoveryFetch::Completion completion)
        : QObject(&network),  // ended with the network at the latest
          network_(network),
          request_(std::move(request)),
          provider_(provider),
          completion_(std::move(completion)),
          origin_(UrlOrigin::of(request_.url)) {
        if (request_.transferTimeout <= 0)
            request_.transferTimeout = ModelDiscoveryRequest::kDefaultTransferTimeout;
        // The transfer time-out only notices silence: a server that trickles bytes for ever meets this one.
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            transfer_.pastDeadline = true;
            if (reply_) reply_->abort();
        });
    }

    ~Walk() override { drop(); }

    void start() {
        deadline_.start(request_.transferTimeout);
        ask(request_.url);
    }

    // Ends the walk without an answer.
    void cancel() {
        completion_ = nullptr;
        deadline_.stop();
        drop();
        deleteLater();
    }

private:
    void ask(const QUrl& url) {
        asked_.append(url.adjusted(QUrl::NormalizePathSegments));
        QNetworkRequest sent(url);
        // Each redirect is looked at before anything goes there: the headers carry the API key.
        sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        sent.setTransferTimeout(request_.transferTimeout);
        for (const ModelDiscoveryRequest::Header& header : request_.headers) {
            // An empty value is still sent; Qt drops a header whose value is a null byte array.
            sent.setRawHeader(header.name, header.value.isNull() ? QByteArray("") : header.value);
        }
        QNetworkReply* reply = network_.get(sent);
        reply_ = reply;
        // The network thread stops reading from the server while this much waits unread, so a server that
        // sends faster than this thread takes the body is held back rather than buffered without bound.
        reply->setReadBufferSize(kReadBuffer);
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        // A redirect is taken as soon as its headers are in: its page is never read.
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { follow(reply); });
        // Read as it arrives, so that no more than a model list's worth is ever held; a server that never
        // stops sending is cut off there.
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            if (!collect(reply, transfer_)) reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            if (follow(reply)) return;
            end(outcome(reply, provider_, transfer_));
        });
    }

    // Takes the reply's redirect, when it is one: the next address is asked, or the walk ends there.
    bool follow(QNetworkReply* reply) {
        const std::optional<QUrl> target = redirectTarget(reply);
        if (!target) return false;
        drop();
        if (UrlOrigin::of(*target) != origin_) {
            // The headers, API key included, go to the endpoint's own server only.
            transfer_.redirectedElsewhere = true;
        } else if (asked_.size() > ModelDiscoveryFetch::kMostRedirects ||
                   asked_.contains(target->adjusted(QUrl::NormalizePathSegments))) {
            transfer_.tooManyRedirects = true;
        } else {
            ask(*target);
            return true;
        }
        end(outcome(reply, provider_, transfer_));
        return true;
    }

    // Lets go of the reply in flight, if any, without hearing from it again.
    void drop() {
        if (!reply_) return;
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
    }

    void end(Outcome result) {
        deadline_.stop();
        reply_ = nullptr;
        if (const ModelDiscoveryFetch::Completion completion = std::exchange(completion_, nullptr))
            completion(std::move(result));
        deleteLater();
    }

    QNetworkAccessManager& network_;
    ModelDiscoveryRequest request_;
    AIProvider provider_;
    ModelDiscoveryFetch::Completion completion_;
    UrlOrigin origin_;
    QList<QUrl> asked_;
    QPointer<QNetworkReply> reply_;
    Transfer transfer_;
    QTimer deadline_;
};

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
    auto* walk = new Walk(network, request, provider, deliverOn(context, std::move(completion)));
    // A destroyed context ends the transfer at once; its answer would be dropped anyway.
    QObject::connect(context, &QObject::destroyed, walk, [walk] { walk->cancel(); });
    walk->start();
}

}  // namespace quenmar::ModelDiscoveryTransfer
