#include "app/assist/core/AnswerDetail.h"
#include "support/FakePreferences.h"

#include <QJsonValue>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(AnswerDetail, PopUpListsThreeChoicesInOrder) {
    const QStringList titles = {popUpTitle(allCases<AnswerDetail>()[0]),
                                popUpTitle(allCases<AnswerDetail>()[1]),
                                popUpTitle(allCases<AnswerDetail>()[2])};
    EXPECT_EQ(titles, QStringList({"Brief", "Normal", "Detailed"}));
    EXPECT_EQ(popUpToolTip(AnswerDetail::brief), "Shortest useful answer. Fastest.");
    EXPECT_EQ(popUpToolTip(AnswerDetail::normal), "Quenmar's usual answer.");
    EXPECT_EQ(popUpToolTip(AnswerDetail::detailed), "Reasons it through. Noticeably slower.");
}

TEST(AnswerDetail, StoredChoiceFallsBackToDetailed) {
    struct Case {
        const char* name;
        std::optional<QJsonValue> stored;
        AnswerDetail expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, AnswerDetail::detailed},
        {"brief", QJsonValue("brief"), AnswerDetail::brief},
        {"normal", QJsonValue("normal"), AnswerDetail::normal},
        {"detailed", QJsonValue("detailed"), AnswerDetail::detailed},
        {"capitalised", QJsonValue("Normal"), AnswerDetail::detailed},
        {"empty", QJsonValue(""), AnswerDetail::detailed},
        {"not text", QJsonValue(1), AnswerDetail::detailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakePreferences defaults;
        if (c.stored) defaults.setValue("assistAnswerDetail", *c.stored);
        EXPECT_EQ(storedAnswerDetail(defaults), c.expected);
    }
    EXPECT_EQ(fromRawValue<AnswerDetail>("Normal"), std::nullopt);
}

}  // namespace
}  // namespace quenmar
