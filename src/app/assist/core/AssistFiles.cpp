/*
 * Builds the wording for added files (line counts, sizes, the detach question) and gives each file
 * a one-line name not yet taken. The functions keep no state, so uniqueName() relies on the caller
 * to pass all the names in use.
 */
#include "app/assist/core/AssistFiles.h"

#include <QLocale>

#include <algorithm>

namespace quenmar::AssistFiles {

namespace {

constexpr qint64 kKilobyte = 1024;
constexpr qint64 kMegabyte = 1048576;

bool isLineEnd(QChar c) {
    switch (c.unicode()) {
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0085:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

}  // namespace

qsizetype lineCount(const QString& text) {
    // A trailing line feed counts as starting another line: "a\n" gives 2.
    return 1 + text.count(QLatin1Char('\n'));
}

QString linesText(qsizetype count) {
    if (count == 1) return QStringLiteral("1 line");
    // The fixed locale keeps the grouping the same on every system: 12345 reads "12,345 lines".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(count)) +
           QStringLiteral(" lines");
}

QString sizeText(qint64 bytes) {
    // A negative size is treated as 0, which the minimum below then shows as "1 KB".
    bytes = std::max<qint64>(bytes, 0);
    if (bytes < kMegabyte) {
        // Rounded to the nearest whole kilobyte, halves up (the value is never negative).
        const qint64 kilobytes = std::max<qint64>((bytes * 2 + kKilobyte) / (2 * kKilobyte), 1);
        return QString::number(kilobytes) + QStringLiteral(" KB");
    }
    // Tenths of a megabyte, halves up, in integers so that exact halves are not lost to binary fractions.
    const qint64 tenths = (bytes / kMegabyte) * 10 + ((bytes % kMegabyte) * 20 + kMegabyte) / (2 * kMegabyte);
    // Rounding can carry into the next megabyte: 2097151 bytes gives 10 + 10 = 20 tenths, shown as
    // "2 MB" without a decimal, while 1572864 gives 15, shown as "1.5 MB".
    const QString number =
        tenths % 10 == 0 ? QString::number(tenths / 10)
                         : QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
    return number + QStringLiteral(" MB");
}

QString uniqueName(const QString& name, const QStringList& taken) {
    QString base;
    base.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!isLineEnd(c)) {
            base += c;
            continue;
        }
        base += QLatin1Char(' ');
        // A carriage return and line feed make one line end.
        if (c == QLatin1Char('\r') && i + 1 < name.size() && name.at(i + 1) == QLatin1Char('\n')) ++i;
    }
    // The cleaned name is compared, so "a\r\nb" clashes with a taken "a b".
    if (!taken.contains(base)) return base;
    // Ends because `taken` is finite. With "a.txt" and "a.txt (2)" taken, the result is "a.txt
    // (3)"; the number follows the extension.
    for (qint64 n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!taken.contains(candidate)) return candidate;
    }
}

QString detachQuestion(const QStringList& names) {
    return QStringLiteral("Detach ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" to ask about files?");
}

}  // namespace quenmar::AssistFiles
