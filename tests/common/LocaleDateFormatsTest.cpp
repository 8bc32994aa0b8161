#include "common/LocaleDateFormats.h"

#include "support/GTestQtPrinters.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(LocaleDateFormats, LongWithoutWeekdayAbbreviatedAndShortTime) {
    const QDate date(2024, 3, 5);
    const QTime time(14, 7, 31);
    struct Case {
        QLocale locale;
        const char* longDate;
        const char* abbreviatedDate;
        const char* shortTime;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "March 5, 2024", "Mar 5, 2024", "2:07 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "5. M\u00E4rz 2024", "5. M\u00E4rz 2024", "14:07"},
        {QLocale::c(), "5 March 2024", "5 Mar 2024", "14:07"},
        // The weekday stands last here, with no separator before it.
        {QLocale(QLocale::Chinese, QLocale::China), "2024\u5E743\u67085\u65E5", "2024\u5E743\u67085\u65E5",
         "14:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(c.locale.toString(date, longDateFormatWithoutWeekday(c.locale)),
                  QString::fromUtf8(c.longDate));
        EXPECT_EQ(c.locale.toString(date, abbreviatedDateFormat(c.locale)),
                  QString::fromUtf8(c.abbreviatedDate));
        EXPECT_EQ(c.locale.toString(time, shortTimeFormat(c.locale)), QString::fromUtf8(c.shortTime));
        EXPECT_FALSE(longDateFormatWithoutWeekday(c.locale).contains(QStringLiteral("ddd")));
    }
}

}  // namespace
}  // namespace quenmar
