#include "app/knowledge/core/KnowledgeDateText.h"

#include <QRegularExpression>

namespace quenmar {

namespace {

// The locale's long date format with its weekday and the separators that joined it taken out.
QString longDateFormatWithoutWeekday(const QLocale& locale) {
    static const QRegularExpression weekday(QStringLiteral("^dddd[,\\s]*|[,\\s]*dddd$|dddd[,\\s]*"));
    return locale.dateFormat(QLocale::LongFormat).remove(weekday);
}

}  // namespace

std::optional<QDateTime> parseKnowledgeDateTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]+))?"
                       "(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))\\z"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    // Only the milliseconds of a longer fraction count.
    const int milliseconds =
        match.capturedView(7).left(3).toString().leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!date.isValid() || !time.isValid()) return std::nullopt;

    int offsetSeconds = 0;
    if (!match.capturedView(9).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.capturedView(9) == u"-" ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

QString longDateText(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone) {
    return locale.toString(moment.toTimeZone(zone).date(), longDateFormatWithoutWeekday(locale));
}

QString abbreviatedDateTimeText(const QDateTime& moment, const QLocale& locale, const QTimeZone& zone) {
    const QDateTime local = moment.toTimeZone(zone);
    const QString date = locale.toString(local.date(), longDateFormatWithoutWeekday(locale).replace(
                                                           QStringLiteral("MMMM"), QStringLiteral("MMM")));
    const QString time = locale.toString(local.time(), locale.timeFormat(QLocale::ShortFormat));
    const QString joint =
        locale.language() == QLocale::English ? QStringLiteral(" at ") : QStringLiteral(", ");
    return date + joint + time;
}

}  // namespace quenmar
