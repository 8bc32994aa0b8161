#include "common/InternetDateTime.h"

#include "support/GTestQtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(InternetDateTime, WithAndWithoutFractionsAlwaysWithAZoneAndNothingAfterIt) {
    const QDateTime ten(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
    struct Case {
        const char* text;
        std::optional<QDateTime> when;
    };
    const Case cases[] = {
        {"2024-05-01T10:00:00Z", ten},
        {"2024-05-01T10:00:00.123Z", ten.addMSecs(123)},
        {"2024-05-01T10:00:00.1234567Z", ten.addMSecs(123)},
        {"2024-05-01T10:00:59.999999Z", ten.addMSecs(59999)},
        {"2024-05-01T12:30:00+02:30", ten},
        {"2024-05-01T08:00:00.5-02:00", ten.addMSecs(500)},
        {"2024-05-02T00:00:00+14:00", ten},
        {"2024-05-01t10:00:00z", ten},  // the format allows lower case
        {"2024-05-01T10:00:00z", ten},
        {"2024-05-01T10:00:00", std::nullopt},
        {"2024-05-01", std::nullopt},
        {"2024-05-01 10:00:00Z", std::nullopt},
        {"2024-02-30T10:00:00Z", std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt},
        {"2024-05-01T10:00:00.Z", std::nullopt},
        {"2024-05-01T10:00:00+2:00", std::nullopt},
        {"2024-05-01T10:00:00+24:00", std::nullopt},
        {"2024-05-01T10:00:00Z\n", std::nullopt},
        {" 2024-05-01T10:00:00Z", std::nullopt},
        {"2024-05-01T10:00:00Z ", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> parsed = parseInternetDateTime(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed, c.when);
        if (parsed) {
            EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
        }
    }
}

}  // namespace
}  // namespace quenmar
