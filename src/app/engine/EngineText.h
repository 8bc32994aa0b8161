#pragma once

// How engine output becomes text: decoded as UTF-8 (the empty text when it is not valid UTF-8) and
// trimmed of white space and line breaks.

#include <QByteArrayView>
#include <QString>

namespace quenmar {

inline QString decodedEngineText(QByteArrayView bytes) {
    if (!bytes.isValidUtf8()) return {};
    return QString::fromUtf8(bytes).trimmed();
}

}  // namespace quenmar
