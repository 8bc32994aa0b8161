#include "common/UrlOrigin.h"

namespace quenmar {

UrlOrigin UrlOrigin::of(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    int defaultPort = -1;
    if (scheme == QLatin1String("http")) defaultPort = 80;
    if (scheme == QLatin1String("https")) defaultPort = 443;
    return {scheme, url.host(QUrl::FullyEncoded).toLower(), url.port(defaultPort)};
}

}  // namespace quenmar
