#include "app/conversations/LocaleTexts.h"

#include "common/LocaleDateFormats.h"

namespace quenmar {

QString savedTimeText(const QDateTime& when, const QLocale& locale) {
    const QDateTime local = when.toLocalTime();
    return locale.toString(local.date(), abbreviatedDateFormat(locale)) + QStringLiteral(", ") +
           locale.toString(local.time(), shortTimeFormat(locale));
}

QString fileSizeText(qint64 bytes, const QLocale& locale) {
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
}

}  // namespace quenmar
