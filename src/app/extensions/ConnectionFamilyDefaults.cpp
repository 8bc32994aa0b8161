/*
 * Words the shared status text for a connection count: 1 gives "1 connection.", 2 gives "2
 * connections.", 0 a first-use hint.
 */
#include "app/extensions/ConnectionFamilyDefaults.h"

namespace quenmar {

QString ConnectionFamilyDefaults::listStatus(qint64 count) {
    if (count == 0) return QStringLiteral("No connections yet. Fill the form and press Save Connection.");
    return QString::number(count) + QStringLiteral(" connection") +
           (count == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.');
}

}  // namespace quenmar
