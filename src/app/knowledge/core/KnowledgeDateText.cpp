/*
 * Moves the moment into the given zone first and only then formats it, with patterns chosen per
 * locale.
 */
#include "app/knowledge/core/KnowledgeDateText.h"

#include "common/LocaleDateFormats.h"

namespace quenmar {

QString longDateText(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone) {
    return locale.toString(moment.toTimeZone(zone).date(), longDateFormatWithoutWeekday(locale));
}

QString abbreviatedDateTimeText(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone) {
    // Converted once so that date and time describe the same local moment; 23:30 UTC is already
    // the next day one hour further east.
    const QDateTime local = moment.toTimeZone(zone);
    const QString date = locale.toString(local.date(), abbreviatedDateFormat(locale));
    const QString time = locale.toString(local.time(), shortTimeFormat(locale));
    const QString joint =
        locale.language() == QLocale::English ? QStringLiteral(" at ") : QStringLiteral(", ");
    return date + joint + time;
}

}  // namespace quenmar
