/*
 * Checks how raw preference values, stored by the user or forced over them, become the retention,
 * the number of questions and the keep flags in effect. A table feeds each combination into new
 * preferences and compares every reader's result, so a bad value must end in a usable setting. The
 * other tests cover writing, which leaves the user's value alone while the key is forced, and the
 * fixed texts that stand for each retention. Readers that depend on a lock are handed the test for
 * forced keys, so a caller can replace it.
 */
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
    // What nothing stored gives; each row names only what differs.
    struct Case {
        const char* name = "";
        QList<Setting> stored = {};
        QList<Setting> forced = {};
        Retention retention = Retention::days30;
        // Empty when no limit applies. That includes a forced "forever", which decides the
        // retention but caps nothing.
        std::optional<Retention> retentionCap = std::nullopt;
        int parallel = 1;
        std::optional<int> parallelCap = std::nullopt;
        // All four numbers unless a valid one is forced; a forced 3 leaves only 3.
        QList<int> offered = {1, 2, 3, 4};
        bool keep = false;
        bool keepFiles = false;
    };
    // Numbers are cut to whole ones and held to at most 4, so 2.9 gives 2 and 12 gives 4, while 0
    // and -3 give 1. Values of the wrong type or spelling count as not set. A forced value that is
    // invalid still hides the user's: "weekly" over "7" gives 30 days. A forced 9 gives 4
    // questions but no cap, so all four stay on offer.
    const Case cases[] = {
        {.name = "nothing stored"},
        {.name = "user choices",
         .stored =
             {{kRetentionKey, "7"}, {kParallelQuestionsKey, 3}, {kKeepKey, true}, {kKeepFilesKey, true}},
         .retention = Retention::days7,
         .parallel = 3,
         .keep = true,
         .keepFiles = true},
        {.name = "stored forever",
         .stored = {{kRetentionKey, "forever"}},
         .retention = Retention::untilDeleted},
        {.name = "other number of days", .stored = {{kRetentionKey, "14"}}},
        {.name = "other letter case", .stored = {{kRetentionKey, "Forever"}}},
        {.name = "surrounding blanks", .stored = {{kRetentionKey, " 7 "}}},
        {.name = "retention stored as a number", .stored = {{kRetentionKey, 7}}},
        {.name = "parallel 0", .stored = {{kParallelQuestionsKey, 0}}},
        {.name = "parallel -3", .stored = {{kParallelQuestionsKey, -3}}},
        {.name = "parallel 12", .stored = {{kParallelQuestionsKey, 12}}, .parallel = 4},
        {.name = "parallel 2.9", .stored = {{kParallelQuestionsKey, 2.9}}, .parallel = 2},
        {.name = "parallel as text", .stored = {{kParallelQuestionsKey, "3"}}},
        {.name = "flags that are not Booleans", .stored = {{kKeepKey, 1}, {kKeepFilesKey, "true"}}},
        {.name = "forced 90 over the user's 7",
         .stored = {{kRetentionKey, "7"}},
         .forced = {{kRetentionKey, "90"}},
         .retention = Retention::days90,
         .retentionCap = Retention::days90},
        {.name = "forced forever",
         .stored = {{kRetentionKey, "7"}},
         .forced = {{kRetentionKey, "forever"}},
         .retention = Retention::untilDeleted},
        {.name = "forced invalid retention",
         .stored = {{kRetentionKey, "7"}},
         .forced = {{kRetentionKey, "weekly"}}},
        {.name = "forced parallel 3",
         .stored = {{kParallelQuestionsKey, 1}},
         .forced = {{kParallelQuestionsKey, 3}},
         .parallel = 3,
         .parallelCap = 3,
         .offered = {3}},
        {.name = "forced parallel 9", .forced = {{kParallelQuestionsKey, 9}}, .parallel = 4},
        {.name = "forced without a value",
         .stored = {{kParallelQuestionsKey, 2}},
         .forced = {{kParallelQuestionsKey, QJsonValue()}}},
        {.name = "forced flags",
         .stored = {{kKeepKey, false}},
         .forced = {{kKeepKey, true}, {kKeepFilesKey, true}},
         .keep = true,
         .keepFiles = true},
    };
    for (const auto& c : cases) {
        // New for every row, as a forced value left over would decide the rows after it.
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
    // Skipped without an error: the user's "90" survives underneath and can apply again once the
    // key is no longer forced.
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
    // Walks the values in the order in which they are listed, so the comparisons below check that
    // order as well as the texts.
    for (Retention r : allCases<Retention>()) {
        raws.append(rawValue(r));
        titles.append(title(r));
        dayCounts.append(days(r));
        // Each raw text must lead back to its own value, or a stored choice would be lost when it
        // is read again.
        EXPECT_EQ(fromRawValue<Retention>(rawValue(r)), r);
    }
    EXPECT_EQ(raws, (QStringList{"7", "30", "90", "forever"}));
    EXPECT_EQ(titles, (QStringList{"7 days", "30 days", "90 days", "Until I delete them"}));
    // Keeping until deletion has no number of days, which callers must handle as an empty value
    // rather than as zero.
    EXPECT_EQ(dayCounts, (QList<std::optional<int>>{7, 30, 90, std::nullopt}));
    // The text is matched exactly and not read as a number, so "07" is not 7 days.
    EXPECT_EQ(fromRawValue<Retention>("07"), std::nullopt);
    EXPECT_EQ(fromRawValue<Retention>(""), std::nullopt);
}

}  // namespace
}  // namespace quenmar
