#pragma once

// Dates and sizes of saved conversations as the user's locale writes them.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quenmar {

// Abbreviated date and short time ("Mar 5, 2024, 2:07 PM" in American English).
QString savedTimeText(const QDateTime& when, const QLocale& locale = QLocale());

// The same for many times in one locale, its formats worked out once (a list of saved conversations writes
// a thousand).
class SavedTimeFormat {
public:
    explicit SavedTimeFormat(const QLocale& locale = QLocale());
    QString text(const QDateTime& when) const;

private:
    QLocale locale_;
    QString date_;
    QString time_;
};
// A file size in decimal units ("12.35 kB").
QString fileSizeText(qint64 bytes, const QLocale& locale = QLocale());

}  // namespace quenmar
