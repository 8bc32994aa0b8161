#include "app/shell/sitecheck/ReleaseManifestFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>
#include <utility>

namespace quenmar::ReleaseManifestFetch {

namespace {
constexpr qint64 kManifestLimit = SiteChecks::kManifestLimit;
}  // namespace

void fetch(QNetworkAccessManager& network, const QUrl& url, QObject* context,
           std::function<void(std::optional<QByteArray>)> done, std::chrono::milliseconds deadline) {
    QNetworkRequest request(url);
    // Each packet restarts the transfer limit; the whole answer has its own deadline below.
    request.setTransferTimeout(int(SiteChecks::kTransferLimit.count()));
    request.setRawHeader("User-Agent", "Quenmar");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = network.get(request);
    // The network thread holds no more than the limit unread: a server sending faster than this thread
    // reads is held back rather than buffered without bound until the next read aborts it.
    reply->setReadBufferSize(kManifestLimit + 1);
    // The body is taken as it comes, so that an endless one is stopped at the limit instead of held.
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge] {
        if (*tooLarge) return;
        body->append(reply->read(kManifestLimit + 1 - body->size()));
        if (body->size() > kManifestLimit) {
            *tooLarge = true;
            reply->abort();
        }
    });
    auto* whole = new QTimer(reply);
    whole->setSingleShot(true);
    QObject::connect(whole, &QTimer::timeout, reply, &QNetworkReply::abort);
    whole->start(deadline);
    QObject::connect(
        reply, &QNetworkReply::finished, context, [reply, body, tooLarge, done = std::move(done)] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (*tooLarge || reply->error() != QNetworkReply::NoError || status.toInt() != 200) {
                done(std::nullopt);
                return;
            }
            body->append(reply->readAll());
            done(body->size() > kManifestLimit ? std::nullopt : std::optional<QByteArray>(std::move(*body)));
        });
    // Also when the context went away meanwhile.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

}  // namespace quenmar::ReleaseManifestFetch
