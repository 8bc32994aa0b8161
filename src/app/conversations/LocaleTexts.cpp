#include "app/conversations/LocaleTexts.h"

#include <QRegularExpression>

namespace quenmar {

namespace {

// Qt's locales have a short and a long date format but no abbreviated one: the long format without the
// weekday and with the month's abbreviated name is that style.
QString abbreviatedDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("dddd[,\\s]*|[,\\s]*dddd"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// A short time shows hours and minutes; some locales' short format (the C locale's) has the seconds too.
QString shortTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return format;
}

}  // namespace

QString savedTimeText(const QDateTime& when, const QLocale& locale) {
    const QDateTime local = when.toLocalTime();
    return locale.toString(local.date(), abbreviatedDateFormat(locale)) + QStringLiteral(", ") +
           locale.toString(local.time(), shortTimeFormat(locale));
}

QString fileSizeText(qint64 bytes, const QLocale& locale) {
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
}

}  // namespace quenmar
