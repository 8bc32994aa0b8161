/*
 * Turns a date-time text into a UTC moment: one anchored pattern settles the shape, then Qt's date
 * and time types and explicit offset bounds settle the ranges.
 */
#include "common/InternetDateTime.h"

#include <QRegularExpression>

namespace quenmar {

std::optional<QDateTime> parseInternetDateTime(const QString& text) {
    // \z, not $: "$" would also match before a final line feed.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:([Zz])|([+-])(\d{2}):(\d{2}))\z)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    // Only the milliseconds of a longer fraction count.
    const QString fraction = match.captured(7);
    // The fraction is padded to three digits before it is read: "5" becomes 500 and "1239" becomes
    // 123.
    const int milliseconds = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, u'0').toInt();
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    int offsetSeconds = 0;
    if (match.capturedView(8).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60 * (match.capturedView(9) == u"-" ? -1 : 1);
    }
    // Local time is ahead of UTC for a positive offset, hence the minus: 12:00 at +02:00 gives
    // 7200 seconds and 10:00 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

}  // namespace quenmar
