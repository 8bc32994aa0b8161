#pragma once

// Dates and sizes of saved conversations as the user's locale writes them.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quenmar {

// Abbreviated date and short time ("Mar 5, 2024, 2:07 PM" in American English).
QString savedTimeText(const QDateTime& when, const QLocale& locale = QLocale());
// A file size in decimal units ("12.35 kB").
QString fileSizeText(qint64 bytes, const QLocale& locale = QLocale());

}  // namespace quenmar
