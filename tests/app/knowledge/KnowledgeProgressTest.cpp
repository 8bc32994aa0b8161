/*
 * Checks how three kinds of knowledge JSON are read and worded: progress lines, test results and
 * self-check figures. A reader gives back an empty optional when a member it needs is missing or
 * has the wrong type. Progress lines go to decode as raw text, while the other two are read from
 * an object that jsonObject makes first. The sentence cases build their values directly, without
 * decoding, so a wording failure is not mixed up with a reading failure.
 */
#include "app/knowledge/core/KnowledgeProgress.h"
#include "app/knowledge/core/KnowledgeSelfCheck.h"
#include "app/knowledge/core/KnowledgeTestResult.h"

#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace knowledge_progress_test {
namespace {

using test::jsonObject;

// A fixed locale keeps the expected digit grouping, such as 1,200, the same whatever the machine's
// own settings are.
const QLocale english(QLocale::English, QLocale::UnitedStates);

TEST(KnowledgeProgress, OnlyReadableProgressLinesDecode) {
    // Each entry breaks one rule: the type must be exactly "progress" in lower case, both counts
    // must be there as numbers, and warnings may hold only text. One wrong element, like the 3 in
    // warnings, refuses the whole line.
    const char* notProgress[] = {
        R"({"type":"result","stage":"embed","done":1,"of":2})",
        R"({"type":"Progress","stage":"embed","done":1,"of":2})",
        R"({"stage":"embed","done":1,"of":2})",
        R"({"type":"progress","stage":"embed","done":1})",
        R"({"type":"progress","stage":"embed","done":"1","of":2})",
        R"({"type":"progress","stage":"embed","done":1,"of":2,"warnings":[3]})",
        R"({"type":7,"stage":"embed","done":1,"of":2})",
        R"(["progress"])",
        "Embedding: 1 of 2",
        "",
    };
    for (const char* line : notProgress)
        EXPECT_FALSE(KnowledgeProgress::decode(QString::fromUtf8(line))) << line;

    // The unknown member "extra" is passed over, and the whole number 3 reads as the rate 3.0.
    const auto progress = KnowledgeProgress::decode(QStringLiteral(
        R"({"type":"progress","stage":"download","done":12,"of":80,"current":"docs.tar.gz","rate":3,)"
        R"("warnings":["slow"],"extra":{"x":1}})"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(*progress, (KnowledgeProgress{QStringLiteral("download"), 12, 80, QStringLiteral("docs.tar.gz"),
                                            3.0, QStringList{QStringLiteral("slow")}}));
}

TEST(KnowledgeProgress, Sentences) {
    struct Case {
        const char* stage;
        qint64 done;
        qint64 of;
        std::optional<QString> current;
        std::optional<double> rate;
        const char* sentence;
    };
    // A download counts in MB and drops its rate, so 3.0 does not show in the second case. A
    // current that is present but empty still takes its place, which leaves the space before the
    // colon in "Downloading : 3 of 10 MB"; nullopt leaves no space.
    const Case cases[] = {
        {"embed", 1200, 3400, std::nullopt, 24.5, "Embedding sections: 1,200 of 3,400 (25/s)"},
        {"download", 12, 80, QStringLiteral("docs.tar.gz"), 3.0, "Downloading docs.tar.gz: 12 of 80 MB"},
        {"download", 3, 10, std::nullopt, std::nullopt, "Downloading: 3 of 10 MB"},
        {"download", 3, 10, QString(), std::nullopt, "Downloading : 3 of 10 MB"},
        {"merge", 2, 9, std::nullopt, 0.4, "Merge: 2 of 9 (0/s)"},
        {"", 0, 0, std::nullopt, std::nullopt, ": 0 of 0"},
        // Rounding is halves away from zero; a rate is never grouped; one that cannot be a whole
        // number is left out.
        {"embed", 1, 2, std::nullopt, 2.5, "Embedding sections: 1 of 2 (3/s)"},
        {"embed", 1, 2, std::nullopt, -2.5, "Embedding sections: 1 of 2 (-3/s)"},
        {"embed", 1, 2, std::nullopt, 12345, "Embedding sections: 1 of 2 (12345/s)"},
        {"embed", 1, 2, std::nullopt, 1e300, "Embedding sections: 1 of 2"},
        {"self-check", 3, 40, std::nullopt, std::nullopt, "Checking how findable your headings are: 3 of 40"},
        {"import", 1, 1, QStringLiteral("ignored"), std::nullopt, "Importing into the central store: 1 of 1"},
        // An unknown stage has its first character upper-cased, whole ("ß" gives "SS").
        {"ßtage", 1, 1, std::nullopt, std::nullopt, "SStage: 1 of 1"},
    };
    for (const Case& c : cases) {
        const KnowledgeProgress progress{
            QString::fromUtf8(c.stage), c.done, c.of, c.current, c.rate, std::nullopt};
        EXPECT_EQ(progress.sentence(english), QString::fromUtf8(c.sentence)) << c.sentence;
    }
    // Only the two counts follow the locale: German groups 12345 as 12.345, while the rate stays
    // 12345.
    const KnowledgeProgress grouped{
        QStringLiteral("sections"), 12345, 67890, std::nullopt, 12345.0, std::nullopt};
    EXPECT_EQ(grouped.sentence(QLocale(QLocale::German, QLocale::Germany)),
              "Sections: 12.345 of 67.890 (12345/s)");
}

TEST(KnowledgeTestResult, DecodingAndReport) {
    EXPECT_FALSE(KnowledgeTestResult::fromJson(jsonObject(R"({"source":"docs","ok":true})")));
    // A check without a label fails the whole result, not just that check.
    EXPECT_FALSE(
        KnowledgeTestResult::fromJson(jsonObject(R"({"source":"docs","ok":true,"checks":[{"ok":true}]})")));

    // An empty list of checks is still readable, unlike a missing one, and gives an empty summary.
    const auto empty =
        KnowledgeTestResult::fromJson(jsonObject(R"({"source":"docs","ok":false,"checks":[]})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->summary(), "");
    EXPECT_EQ(empty->headline(QStringLiteral("Docs")), "Docs failed.");

    // The words for a check depend on ok first: Model is "ok" although its state is inconsistent.
    // When ok is false, a missing or inconsistent state gives FAILED, not-run and not-checked give
    // "not run", and the unfamiliar state "locked" gives NOT READY. An empty or missing detail
    // drops the colon too.
    const auto result =
        KnowledgeTestResult::fromJson(jsonObject(R"({"source":"docs","ok":false,"outcome":"not-ready",
        "checks":[{"label":"Model","ok":true,"state":"inconsistent","detail":"minilm"},
                  {"label":"Index","ok":false,"detail":"stale"},
                  {"label":"Profile","ok":false,"state":"inconsistent","detail":""},
                  {"label":"Search","ok":false,"state":"not-run"},
                  {"label":"Policy","ok":false,"state":"not-checked"},
                  {"label":"Store","ok":false,"state":"locked","detail":"busy"}]})"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->summary(),
              "ok  Model: minilm\nFAILED  Index: stale\nFAILED  Profile\nnot run  Search\nnot run  Policy\n"
              "NOT READY  Store: busy");
    EXPECT_EQ(result->headline(QStringLiteral("docs")), "docs is recognized but not ready to be searched.");

    // The copy keeps the outcome "not-ready", so this shows that ok wins over the outcome in the
    // headline.
    KnowledgeTestResult passed = *result;
    passed.ok = true;
    EXPECT_EQ(passed.headline(QStringLiteral("docs")), "docs passed.");
}

TEST(KnowledgeSelfCheck, DecodingIsStrict) {
    // Every member is optional: an empty object equals a default-made value.
    const auto empty = KnowledgeSelfCheck::fromJson(jsonObject("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, KnowledgeSelfCheck{});

    // A whole 1 is accepted for a fraction, and a weakest entry may lack its heading.
    const auto full = KnowledgeSelfCheck::fromJson(jsonObject(
        R"({"date":"2025-03-05T10:00:00Z","count":40,"hitAt1":1,"hitAt5":0.95,"weakest":[{"heading":"A"},{}]})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->hitAt1, 1.0);
    ASSERT_TRUE(full->weakest);
    EXPECT_EQ(full->weakest->size(), 2);

    // Optional does not mean lenient: a member that is present with the wrong type, or a count of
    // 4.5, refuses the whole object.
    for (const char* bad : {R"({"count":"40"})", R"({"count":4.5})", R"({"hitAt1":"0.5"})",
                            R"({"weakest":[{"heading":3}]})", R"({"weakest":{}})"}) {
        EXPECT_FALSE(KnowledgeSelfCheck::fromJson(jsonObject(bad))) << bad;
    }
}

}  // namespace
}  // namespace knowledge_progress_test
}  // namespace quenmar
