#include "app/conversations/ConversationsSettings.h"
#include "support/FakePreferences.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using namespace ConversationsSettings;

struct Setting {
    QString key;
    QJsonValue value;
};

TEST(ConversationsSettings, StoredAndForcedValues) {
    const struct {
        const char* name;
        QList<Setting> stored;
        QList<Setting> forced;
        Retention retention;
        std::optional<Retention> retentionCap;
        int parallel;
        std::optional<int> parallelCap;
        QList<int> offered;
        bool keep;
        bool keepFiles;
    } cases[] = {
        {"nothing stored",
         {},
         {},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"user choices",
         {{kRetentionKey, "7"}, {kParallelQuestionsKey, 3}, {kKeepKey, true}, {kKeepFilesKey, true}},
         {},
         Retention::days7,
         std::nullopt,
         3,
         std::nullopt,
         {1, 2, 3, 4},
         true,
         true},
        {"stored forever",
         {{kRetentionKey, "forever"}},
         {},
         Retention::untilDeleted,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"other number of days",
         {{kRetentionKey, "14"}},
         {},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"other letter case",
         {{kRetentionKey, "Forever"}},
         {},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"surrounding blanks",
         {{kRetentionKey, " 7 "}},
         {},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"retention stored as a number",
         {{kRetentionKey, 7}},
         {},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"parallel 0",
         {{kParallelQuestionsKey, 0}},
         {},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"parallel -3",
         {{kParallelQuestionsKey, -3}},
         {},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"parallel 12",
         {{kParallelQuestionsKey, 12}},
         {},
         Retention::days30,
         std::nullopt,
         4,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"parallel 2.9",
         {{kParallelQuestionsKey, 2.9}},
         {},
         Retention::days30,
         std::nullopt,
         2,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"parallel as text",
         {{kParallelQuestionsKey, "3"}},
         {},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"flags that are not Booleans",
         {{kKeepKey, 1}, {kKeepFilesKey, "true"}},
         {},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"forced 90 over the user's 7",
         {{kRetentionKey, "7"}},
         {{kRetentionKey, "90"}},
         Retention::days90,
         Retention::days90,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"forced forever",
         {{kRetentionKey, "7"}},
         {{kRetentionKey, "forever"}},
         Retention::untilDeleted,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"forced invalid retention",
         {{kRetentionKey, "7"}},
         {{kRetentionKey, "weekly"}},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"forced parallel 3",
         {{kParallelQuestionsKey, 1}},
         {{kParallelQuestionsKey, 3}},
         Retention::days30,
         std::nullopt,
         3,
         3,
         {3},
         false,
         false},
        {"forced parallel 9",
         {},
         {{kParallelQuestionsKey, 9}},
         Retention::days30,
         std::nullopt,
         4,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"forced without a value",
         {{kParallelQuestionsKey, 2}},
         {{kParallelQuestionsKey, QJsonValue()}},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         false,
         false},
        {"forced flags",
         {{kKeepKey, false}},
         {{kKeepKey, true}, {kKeepFilesKey, true}},
         Retention::days30,
         std::nullopt,
         1,
         std::nullopt,
         {1, 2, 3, 4},
         true,
         true},
    };
    for (const auto& c : cases) {
        test::FakePreferences defaults;
        for (const Setting& setting : c.stored) defaults.setValue(setting.key, setting.value);
        for (const Setting& setting : c.forced) defaults.force(setting.key, setting.value);
        EXPECT_EQ(retention(defaults, profileManaged), c.retention) << c.name;
        EXPECT_EQ(retentionCap(defaults, profileManaged), c.retentionCap) << c.name;
        EXPECT_EQ(parallelQuestions(defaults, profileManaged), c.parallel) << c.name;
        EXPECT_EQ(parallelCap(defaults, profileManaged), c.parallelCap) << c.name;
        EXPECT_EQ(parallelOffered(defaults, profileManaged), c.offered) << c.name;
        EXPECT_EQ(keep(defaults), c.keep) << c.name;
        EXPECT_EQ(keepFiles(defaults), c.keepFiles) << c.name;
    }
}

TEST(ConversationsSettings, SetRetentionSkipsAForcedKey) {
    test::FakePreferences defaults;
    setRetention(Retention::days90, defaults, profileManaged);
    EXPECT_EQ(defaults.userValue(kRetentionKey), QJsonValue("90"));
    EXPECT_EQ(retention(defaults, profileManaged), Retention::days90);

    defaults.force(kRetentionKey, "forever");
    setRetention(Retention::days7, defaults, profileManaged);
    EXPECT_EQ(defaults.userValue(kRetentionKey), QJsonValue("90"));

    // The test handed in decides what counts as forced.
    const ManagedTest nothingForced = [](const platform::Preferences&, const QString&) { return false; };
    EXPECT_EQ(retentionCap(defaults, nothingForced), std::nullopt);
}

TEST(ConversationsSettings, RetentionVocabulary) {
    QStringList raws;
    QStringList titles;
    QList<std::optional<int>> dayCounts;
    for (Retention r : allCases<Retention>()) {
        raws.append(rawValue(r));
        titles.append(title(r));
        dayCounts.append(days(r));
        EXPECT_EQ(fromRawValue<Retention>(rawValue(r)), r);
    }
    EXPECT_EQ(raws, (QStringList{"7", "30", "90", "forever"}));
    EXPECT_EQ(titles, (QStringList{"7 days", "30 days", "90 days", "Until I delete them"}));
    EXPECT_EQ(dayCounts, (QList<std::optional<int>>{7, 30, 90, std::nullopt}));
    EXPECT_EQ(fromRawValue<Retention>("07"), std::nullopt);
    EXPECT_EQ(fromRawValue<Retention>(""), std::nullopt);
}

}  // namespace
}  // namespace quenmar
