/*
 * Derives the patterns by editing the locale's own Qt format strings, so the order of day, month
 * and year stays the locale's.
 */
#include "common/LocaleDateFormats.h"

#include <QRegularExpression>

namespace quenmar {

QString longDateFormatWithoutWeekday(const QLocale& locale) {
    // The two alternatives take separators after or before the weekday: "dddd, MMMM d, yyyy"
    // becomes "MMMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("dddd[,\\s]*|[,\\s]*dddd"));
    return locale.dateFormat(QLocale::LongFormat).remove(weekday).trimmed();
}

QString abbreviatedDateFormat(const QLocale& locale) {
    return longDateFormatWithoutWeekday(locale).replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
}

QString shortTimeFormat(const QLocale& locale) {
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

}  // namespace quenmar
