#pragma once

// Where a request goes: scheme, host and port. Two addresses of one origin reach the same server; user
// information, path, query and fragment play no part. A credential meant for one origin goes to no other.

#include <QString>
#include <QUrl>

namespace quenmar {

struct UrlOrigin {
    QString scheme;  // lower case
    QString host;    // lower case, international names in their ASCII form
    int port = -1;   // the scheme's own port (80, 443) where the address names none

    static UrlOrigin of(const QUrl& url);

    // A scheme and a host.
    bool isValid() const { return !scheme.isEmpty() && !host.isEmpty(); }
    friend bool operator==(const UrlOrigin&, const UrlOrigin&) = default;
};

}  // namespace quenmar
