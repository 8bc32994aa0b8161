/*
 * Makes random identifiers through Qt and writes them as upper-case text without braces.
 */
#include "app/conversations/core/UuidSource.h"

namespace quenmar {

UuidSource randomUuidSource() {
    return [] { return QUuid::createUuid(); };
}

QString uuidText(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace quenmar
