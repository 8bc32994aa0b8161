#pragma once

// The release endpoint: where the release manifest lives and how the application fetches it (through the
// program of the helpers' folder that does the transfer; see sitecheck/).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace quenmar {

struct SiteChecks {
    // The manifest's address, fixed when the build is configured (an HTTPS address ending in /latest.json).
    static const QUrl& releaseManifestURL();

    // The most a manifest may hold, how long the server may stay silent, and the deadline of the whole
    // answer (ReleaseManifestFetch keeps them).
    static constexpr qint64 kManifestLimit = 64 * 1024;
    static constexpr std::chrono::milliseconds kTransferLimit{10000};
    static constexpr std::chrono::milliseconds kDeadline{30000};

    // The program of the helpers' folder that runs the fetch (sitecheck/ReleaseManifestFetch.h) and prints
    // the body (exit status 0), so that the application does not keep the network stack in memory for one
    // request a day.
    static constexpr const char* kFetchingProgram = "quenmar-site-check";

    // The fetch through `program`. `done` gets the body it printed, or none when it failed, could not
    // start, printed more than `kManifestLimit` bytes or outlived its deadline (then it is killed at once);
    // it runs on the thread of `context`. The output is read as it comes, so no more than the limit is ever
    // held. When `context` ends first, the program is ended with it and `done` is not called.
    static void fetchReleaseManifestApart(const QString& program, const QUrl& url, QObject* context,
                                          std::function<void(std::optional<QByteArray> body)> done);
};

}  // namespace quenmar
