#pragma once

// Date and time formats of the user's locale in the styles Qt's locales lack: they have a short and a
// long date format, but no abbreviated one and no long one without the weekday. Callers join a date and a
// time in their own way.

#include <QLocale>
#include <QString>

namespace quenmar {

// The long date format without the weekday and the separators that joined it ("MMMM d, yyyy" in American
// English, "d. MMMM yyyy" in German).
QString longDateFormatWithoutWeekday(const QLocale& locale);
// The same with the month's abbreviated name ("MMM d, yyyy").
QString abbreviatedDateFormat(const QLocale& locale);
// Hours and minutes: the short time format without seconds (the C locale's short format has them).
QString shortTimeFormat(const QLocale& locale);

}  // namespace quenmar
