#pragma once

// The release endpoint: where the release manifest lives and how it is fetched.

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quenmar {

struct SiteChecks {
    // The manifest's address, fixed when the build is configured (an HTTPS address ending in /latest.json).
    static const QUrl& releaseManifestURL();

    static constexpr qint64 kManifestLimit = 64 * 1024;
    static constexpr std::chrono::milliseconds kTransferLimit{10000};
    static constexpr std::chrono::milliseconds kDeadline{30000};

    // Fetches the manifest without cookies, as "Quenmar". `done` gets the body of a 200 answer, or none for
    // any other status, a body past `kManifestLimit` bytes, no connection, `kTransferLimit` without a byte,
    // or no whole answer within `kDeadline`. It runs on the thread of `network`, and not at all when
    // `context` is gone.
    static void fetchReleaseManifest(QNetworkAccessManager& network, const QUrl& url, QObject* context,
                                     std::function<void(std::optional<QByteArray> body)> done,
                                     std::chrono::milliseconds deadline = kDeadline);

    // The program of the helpers' folder that runs the fetch above and prints the body (exit status 0),
    // so that the application does not keep the network stack in memory for one request a day.
    static constexpr const char* kFetchingProgram = "quenmar-site-check";

    // The same fetch through `program`. `done` gets the body it printed, or none when it failed, could not
    // start, printed more than `kManifestLimit` bytes or outlived its deadline (then it is killed at once);
    // it runs on the thread of `context`. The output is read as it comes, so no more than the limit is ever
    // held. When `context` ends first, the program is ended with it and `done` is not called.
    static void fetchReleaseManifestApart(const QString& program, const QUrl& url, QObject* context,
                                          std::function<void(std::optional<QByteArray> body)> done);
};

}  // namespace quenmar
