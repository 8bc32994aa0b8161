#include "app/shell/SiteChecks.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace quenmar {
namespace {

// Errors that stand for an HTTP status the server sent; the body that came with it still counts.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

}  // namespace

const QUrl& SiteChecks::releaseManifestURL() {
    static const QUrl url(QStringLiteral(QUENMAR_RELEASE_MANIFEST_URL));
    return url;
}

void SiteChecks::fetchReleaseManifest(QNetworkAccessManager& network, const QUrl& url, QObject* context,
                                      std::function<void(std::optional<QByteArray>)> done) {
    QNetworkRequest request(url);
    request.setTransferTimeout(10000);
    request.setRawHeader("User-Agent", "Quenmar");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        const QNetworkReply::NetworkError error = reply->error();
        if (!answered || (error != QNetworkReply::NoError && !isHttpStatusError(error))) {
            done(std::nullopt);
            return;
        }
        done(reply->readAll());
    });
    // Also when the context went away meanwhile.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

}  // namespace quenmar
