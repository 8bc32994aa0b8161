#pragma once

// A documentation file the engine downloaded but cannot verify, because no checksum is published for it.

#include <QString>

namespace quenmar {

struct UnverifiedFile {
    QString name;    // the file name as the engine printed it
    QString sha256;  // of the file as downloaded: 64 characters 0-9 and a-f

    bool operator==(const UnverifiedFile&) const = default;
};

}  // namespace quenmar
