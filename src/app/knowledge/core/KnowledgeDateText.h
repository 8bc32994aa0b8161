#pragma once

// Time stamps the engine writes as text, read and shown in the user's locale and time zone.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quenmar {

// The locale's long date without the weekday ("March 5, 2025"), in the given zone.
QString longDateText(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone);

// The long date with an abbreviated month and the short time ("Mar 5, 2025 at 2:14 PM"), in the given zone.
QString abbreviatedDateTimeText(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone);

}  // namespace quenmar
