#pragma once

// The release endpoint: where the release manifest lives and how it is fetched.

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quenmar {

struct SiteChecks {
    // The manifest's address, fixed when the build is configured (an HTTPS address ending in /latest.json).
    static const QUrl& releaseManifestURL();

    // Fetches the manifest with a 10-second limit and without cookies, as "Quenmar". `done` gets the body,
    // whatever the HTTP status, or none when no answer came (no connection, time-out, broken transfer). It
    // runs on the thread of `network`, and not at all when `context` is gone.
    static void fetchReleaseManifest(QNetworkAccessManager& network, const QUrl& url, QObject* context,
                                     std::function<void(std::optional<QByteArray> body)> done);
};

}  // namespace quenmar
