#include "app/conversations/LocaleTexts.h"

#include "common/LocaleDateFormats.h"

namespace quenmar {

QString savedTimeText(const QDateTime& when, const QLocale& locale) {
    return SavedTimeFormat(locale).text(when);
}

SavedTimeFormat::SavedTimeFormat(const QLocale& locale)
    : locale_(locale), date_(abbreviatedDateFormat(locale)), time_(shortTimeFormat(locale)) {}

QString SavedTimeFormat::text(const QDateTime& when) const {
    const QDateTime local = when.toLocalTime();
    return locale_.toString(local.date(), date_) + QStringLiteral(", ") +
           locale_.toString(local.time(), time_);
}

QString fileSizeText(qint64 bytes, const QLocale& locale) {
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
}

}  // namespace quenmar
