#include "app/assist/core/LogSessionKey.h"

namespace quenmar {

QString makeLogSessionKey(const UuidSource& uuids) {
    const QString first = uuidText(uuids());
    return first + uuidText(uuids());
}

}  // namespace quenmar
