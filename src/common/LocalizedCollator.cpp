/*
 * Makes a new collator on each call, choosing the locale first because both comparison options are
 * then set on that collator.
 */
#include "common/LocalizedCollator.h"

namespace quenmar {

QCollator localizedCollator(const QLocale& locale) {
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                       : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace quenmar
