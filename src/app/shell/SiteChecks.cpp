#include "app/shell/SiteChecks.h"

#include "common/HelperProgram.h"

#include <utility>

namespace quenmar {

const QUrl& SiteChecks::releaseManifestURL() {
    static const QUrl url(QStringLiteral(QUENMAR_RELEASE_MANIFEST_URL));
    return url;
}

void SiteChecks::fetchReleaseManifestApart(const QString& program, const QUrl& url, QObject* context,
                                           std::function<void(std::optional<QByteArray>)> done) {
    // The program keeps the deadline itself; this only ends one that hangs past it.
    HelperProgram::run(program, {url.toString(QUrl::FullyEncoded)}, {}, kManifestLimit,
                       kDeadline + std::chrono::seconds(5), context,
                       [done = std::move(done)](Result<QByteArray, HelperProgram::Failure> body) {
                           done(body ? std::optional<QByteArray>(std::move(*body)) : std::nullopt);
                       });
}

}  // namespace quenmar
