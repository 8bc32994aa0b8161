/*
 * Checks how the extension's list answer becomes KnowledgeSource values, and which flaws in it are
 * fatal. Most tests pass extra members to entry, which wraps them into a list of one source and
 * reads it through listOf, so single members are tried on the same path as a whole answer. Some
 * malformed members make the entire list unreadable, while others are dropped and the source is
 * kept.
 */
#include "app/knowledge/core/KnowledgeExtensionResponses.h"

#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace knowledge_source_test {
namespace {

using test::jsonObject;

// An empty optional means that the answer could not be read; an empty list is a good answer with
// no sources.
std::optional<QList<KnowledgeSource>> listOf(const QByteArray& output) {
    const auto response = decodeJsonDocument<KnowledgeExtension::ListResponse>(output);
    if (!response) return std::nullopt;
    return response->sources;
}

// One entry wrapped in a list answer, so that a failing entry shows as a failing list.
std::optional<KnowledgeSource> entry(const QByteArray& members) {
    // The members are pasted in straight after the name, so a non-empty argument must begin with
    // its own comma: ,"store":null gives {"name":"docs","store":null}.
    const auto sources = listOf(R"({"sources":[{"name":"docs")" + members + "}]}");
    if (!sources) return std::nullopt;
    // This only records a failure and goes on, so the check below is still needed before first().
    EXPECT_EQ(sources->size(), 1);
    if (sources->isEmpty()) return std::nullopt;
    return sources->first();
}

TEST(KnowledgeSource, ListEnvelope) {
    EXPECT_EQ(listOf(R"({"sources":[]})"), QList<KnowledgeSource>{});
    // A missing, null or wrongly typed list is refused, and so is an entry without a name.
    for (const char* bad :
         {"{}", R"({"sources":null})", R"({"sources":{}})", "not json", R"({"sources":[{}]})"}) {
        EXPECT_FALSE(listOf(bad)) << bad;
    }
    // The order of the answer is kept, b ahead of a, and the unknown member beside the list is
    // passed over.
    const auto two = listOf(R"({"sources":[{"name":"b"},{"name":"a","store":"postgres"}],"extra":1})");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2);
    EXPECT_EQ(two->at(0).id(), "b");
    EXPECT_EQ(two->at(1).store, "postgres");
}

TEST(KnowledgeSource, NameOnly) {
    KnowledgeSource expected;
    expected.name = QStringLiteral("docs");
    EXPECT_EQ(entry(""), expected);
    // A null member reads like an absent one, so the store keeps its default, sqlite.
    EXPECT_EQ(entry(R"(,"store":null,"previousBinding":null,"unknown":[1])"), expected);
    EXPECT_EQ(expected.store, "sqlite");
    EXPECT_FALSE(expected.canRollBackBinding);
    EXPECT_FALSE(expected.isWebsite());
    EXPECT_FALSE(expected.isConfluence());
}

TEST(KnowledgeSource, FullEntry) {
    const auto source =
        entry(R"(,"store":"postgres","kind":"website","shipped":false,"technology":"postgresql",
        "label":"PostgreSQL documentation","versions":["16","17"],"chunks":950,"documents":12,
        "fingerprint":{"model":"minilm","modelFileSha256":"ab","dimensions":384},"importedAt":"2025-03-05T10:00:00Z",
        "host":"db.example","port":"5433","database":"kb",
        "versionDetail":{"16":{"docVersion":"16.4","built":"2025-03-05T10:00:00Z","updateAvailable":"16.5"},"17":{}},
        "embeddingProfile":{"kind":"remote","model":"e5"},"previousBinding":{"schema":"old"},
        "website":{"seeds":["https://d.example/"]},"confluence":{"baseUrl":"https://wiki.example"})");
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isWebsite());
    EXPECT_FALSE(source->isConfluence());
    EXPECT_EQ(source->versions, (QStringList{"16", "17"}));
    EXPECT_EQ(source->fingerprint,
              (KnowledgeFingerprint{QStringLiteral("minilm"), QStringLiteral("ab"), 384}));
    // The port came as the text "5433" and is read as a number.
    EXPECT_EQ(source->port, 5433);
    ASSERT_TRUE(source->versionDetail);
    EXPECT_EQ(source->versionDetail->value("16").updateAvailable, QStringLiteral("16.5"));
    // An empty object under a version still makes an entry, with its members at their defaults;
    // the version is not dropped.
    EXPECT_EQ(source->versionDetail->value("17"), KnowledgeVersionDetail{});
    EXPECT_EQ(source->versionDetail->size(), 2);
    ASSERT_TRUE(source->embeddingProfile);
    EXPECT_EQ(source->embeddingProfile->model, QStringLiteral("e5"));
    EXPECT_TRUE(source->canRollBackBinding);
    ASSERT_TRUE(source->website);
    EXPECT_EQ(source->website->seeds, QStringList{"https://d.example/"});
    // The confluence member is read although the kind is website. The kind alone decides what
    // isWebsite and isConfluence answer, so both descriptions can be present at once.
    EXPECT_TRUE(source->confluence);
}

TEST(KnowledgeSource, MalformedMembersThatFailTheWholeList) {
    // The strictness reaches into nested members: a docVersion of 16 instead of text, two levels
    // down, costs the whole list.
    for (const char* members : {
             R"(,"store":1)",
             R"(,"kind":3)",
             R"(,"shipped":"true")",
             R"(,"versions":[16])",
             R"(,"chunks":1.5)",
             R"(,"fingerprint":"x")",
             R"(,"fingerprint":{"dimensions":"x"})",
             R"(,"versionDetail":"x")",
             R"(,"versionDetail":{"16":"x"})",
             R"(,"versionDetail":{"16":{"docVersion":16}})",
             R"(,"database":false)",
         }) {
        EXPECT_FALSE(entry(members)) << members;
    }
    EXPECT_FALSE(listOf(R"({"sources":[{"name":1}]})"));
    // One nameless entry fails the list, even with a good one ahead of it.
    EXPECT_FALSE(listOf(R"({"sources":[{"name":"a"},{"store":"sqlite"}]})"));
}

// An unreadable member reads as the same entry without it, or with the readable part it holds.
TEST(KnowledgeSource, MalformedMembersThatAreForgiven) {
    struct Case {
        const char* members;
        const char* readAs;
    };
    // How much is lost differs by member: bad seeds drop the whole website, while bad spaces leave
    // a confluence without them. A port given as text must be an integer with no blank in front,
    // so " 5432" is dropped but "-1" reads as -1; no range is applied here.
    const Case cases[] = {
        {R"(,"website":"x")", ""},
        {R"(,"website":{"seeds":3})", ""},
        {R"(,"embeddingProfile":"x")", ""},
        {R"(,"embeddingProfile":{"dimensions":"x"})", ""},
        {R"(,"confluence":"x")", ""},
        {R"(,"confluence":{"spaces":3})", R"(,"confluence":{})"},
        {R"(,"port":" 5432")", ""},
        {R"(,"port":5432.5)", ""},
        {R"(,"port":"-1")", R"(,"port":-1)"},
    };
    for (const Case& c : cases) {
        // The label follows the malformed member and is expected on both sides, which proves that
        // the rest of the entry survives.
        const auto source = entry(QByteArray(c.members) + R"(,"label":"kept")");
        ASSERT_TRUE(source) << c.members;
        EXPECT_EQ(source, entry(QByteArray(c.readAs) + R"(,"label":"kept")")) << c.members;
    }
}

TEST(KnowledgeSource, PreviousBindingCountsWhenPresentAndNotNull) {
    struct Case {
        const char* members;
        bool canRollBack;
    };
    // Only presence matters, not the value: even 0, false or an empty object allows rolling back.
    // A test for truth instead of null would break these cases.
    for (const Case& c : {Case{R"(,"previousBinding":{})", true}, Case{R"(,"previousBinding":"x")", true},
                          Case{R"(,"previousBinding":0)", true}, Case{R"(,"previousBinding":false)", true},
                          Case{R"(,"previousBinding":null)", false}, Case{"", false}}) {
        const auto source = entry(c.members);
        ASSERT_TRUE(source) << c.members;
        EXPECT_EQ(source->canRollBackBinding, c.canRollBack) << c.members;
    }
}

TEST(KnowledgeSource, KindMakesWebsiteOrConfluence) {
    const auto confluence = entry(R"(,"kind":"confluence")");
    ASSERT_TRUE(confluence);
    EXPECT_TRUE(confluence->isConfluence());
    EXPECT_FALSE(confluence->isWebsite());
    // The kind is compared with its case: "Website" is read without error, but does not make the
    // source a website.
    const auto capitalised = entry(R"(,"kind":"Website")");
    ASSERT_TRUE(capitalised);
    EXPECT_FALSE(capitalised->isWebsite());
}

}  // namespace
}  // namespace knowledge_source_test
}  // namespace quenmar
