#pragma once

// The release manifest's fetch over Qt's network stack, as the site-check program runs it (the application
// runs that program: SiteChecks::fetchReleaseManifestApart).

#include "app/shell/SiteChecks.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quenmar::ReleaseManifestFetch {

// Fetches the manifest without cookies, as "Quenmar". `done` gets the body of a 200 answer, or none for any
// other status, a body past `SiteChecks::kManifestLimit` bytes, no connection, `SiteChecks::kTransferLimit`
// without a byte, or no whole answer within `deadline`. It runs on the thread of `network`, and not at all
// when `context` is gone.
void fetch(QNetworkAccessManager& network, const QUrl& url, QObject* context,
           std::function<void(std::optional<QByteArray> body)> done,
           std::chrono::milliseconds deadline = SiteChecks::kDeadline);

}  // namespace quenmar::ReleaseManifestFetch
