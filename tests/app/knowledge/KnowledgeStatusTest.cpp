/*
 * Checks how a JSON status answer is decoded into source records, and which faults in it are
 * fatal. Most tests splice extra members into a one-source document through a shared helper, then
 * compare the decoded record with a bare one that holds a name and a store. Together they separate
 * three outcomes: a member left unset, a bad value forgiven inside its nested object, and a
 * failure of the whole answer.
 */
#include "app/knowledge/core/KnowledgeExtensionResponses.h"

#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;

// The text is spliced in straight after the store's value, so it must be empty or begin with a
// comma. An empty optional stands for a failed decode, which is what the strict tests look for.
std::optional<KnowledgeStatus> status(const QByteArray& members) {
    const auto response = decodeJsonDocument<KnowledgeExtension::StatusResponse>(
        R"({"sources":[{"name":"docs","store":"sqlite")" + members + "}]}");
    if (!response) return std::nullopt;
    EXPECT_EQ(response->sources.size(), 1);
    // EXPECT_EQ does not stop the function, so this check keeps first() from running on an empty
    // list.
    if (response->sources.isEmpty()) return std::nullopt;
    return response->sources.first();
}

KnowledgeStatus bare() {
    KnowledgeStatus expected;
    expected.name = QStringLiteral("docs");
    expected.store = QStringLiteral("sqlite");
    return expected;
}

TEST(KnowledgeStatus, NameAndStoreOnly) {
    EXPECT_EQ(status(""), bare());
    // A null for an optional member and a member the decoder does not know both read the same as
    // leaving them out.
    EXPECT_EQ(status(R"(,"kind":null,"website":null,"unindexed":null,"other":{"x":1})"), bare());
}

TEST(KnowledgeStatus, FullRecord) {
    const auto full = status(R"(,"kind":"documents",
        "selfCheck":{"count":40,"hitAt1":0.825,"hitAt5":0.95},"roots":["/home/u/notes"],"shipped":false,
        "location":"/home/u/.kb/docs.sqlite","documents":12,"chunks":950,"lastImport":"2025-03-05T14:14:00Z",
        "fingerprint":{"model":"minilm","dimensions":384},"fingerprintOk":true,
        "technologies":[{"technology":"postgresql","label":"PostgreSQL","versions":["16"],"chunks":9,"documents":1}],
        "errors":["one"],"versionDetail":{"16":{"docVersion":"16.4"}},
        "embedding":{"kind":"remote","model":"e5","revision":"abc"},
        "embeddingState":{"state":"inconsistent","text":"Rebuild it."},
        "policy":{"decisions":[],"searchable":true},"previousIndex":true,
        "candidates":[{"file":"/tmp/c.sqlite","discard":"quenmar knowledge rebuild docs --discard-candidate"}],
        "candidateOf":{"of":"main","schema":"kb_2"},"website":{"seeds":["https://d.example/"]},
        "confluence":{"baseUrl":"https://wiki.example"},"unindexed":{"sections":2,"documents":1})");
    ASSERT_TRUE(full);
    ASSERT_TRUE(full->selfCheck);
    EXPECT_EQ(full->selfCheck->count, 40);
    EXPECT_EQ(full->roots, QStringList{"/home/u/notes"});
    ASSERT_TRUE(full->technologies);
    ASSERT_FALSE(full->technologies->isEmpty());
    EXPECT_EQ(full->technologies->first().label, QStringLiteral("PostgreSQL"));
    EXPECT_EQ(full->embeddingState,
              (KnowledgeSourceProfileState{QStringLiteral("inconsistent"), QStringLiteral("Rebuild it.")}));
    EXPECT_EQ(full->candidateOf, (KnowledgeCandidateOf{QStringLiteral("main"), QStringLiteral("kb_2")}));
    ASSERT_TRUE(full->candidates);
    ASSERT_FALSE(full->candidates->isEmpty());
    EXPECT_EQ(full->candidates->first().file, QStringLiteral("/tmp/c.sqlite"));
    ASSERT_TRUE(full->website);
    EXPECT_EQ(full->website->seeds, QStringList{"https://d.example/"});
    ASSERT_TRUE(full->unindexed);
    // The JSON member "documents" is read into holders, so this is its 1 and not the 2 from
    // "sections".
    EXPECT_EQ(full->unindexed->holders, 1);
    EXPECT_NE(*full, bare());
}

// Each fragment has a wrong type or lacks a required member, such as "searchable" in a policy or
// "discard" in a candidate. One of them is enough to lose the whole response, not just the member.
TEST(KnowledgeStatus, StrictMembersFailTheWholeRead) {
    for (const char* members : {
             R"(,"embedding":"x")",
             R"(,"embedding":{"dimensions":"x"})",
             R"(,"website":"x")",
             R"(,"confluence":"x")",
             R"(,"unindexed":"x")",
             R"(,"policy":{"decisions":[]})",
             R"(,"candidates":[{"file":"f"}])",
             R"(,"candidateOf":{"of":"main"})",
             R"(,"embeddingState":{"text":"t"})",
             R"(,"selfCheck":{"count":"40"})",
             R"(,"technologies":[{"chunks":"9"}])",
             R"(,"fingerprintOk":"yes")",
             R"(,"versionDetail":{"16":{"built":1}})",
             R"(,"roots":"/home")",
         }) {
        EXPECT_FALSE(status(members)) << members;
    }
    // These are whole documents, so they bypass the helper. In the third, the source "a" is valid,
    // yet the string "1" for the chunks of "b" fails the list for both.
    for (const char* bad : {
             R"({"sources":[{"name":"docs"}]})",
             R"({"sources":[{"name":"docs","store":null}]})",
             R"({"sources":[{"name":"a","store":"sqlite"},{"name":"b","store":"sqlite","chunks":"1"}]})",
             R"({"sources":"x"})",
             R"({})",
         }) {
        EXPECT_FALSE(decodeJsonDocument<KnowledgeExtension::StatusResponse>(bad)) << bad;
    }
}

TEST(KnowledgeStatus, ForgivingPartsForgiveInsideOnly) {
    // The number 3 leaves seeds unset while mode beside it survives. A website that is not an
    // object at all would fail the read instead.
    const auto website = status(R"(,"website":{"seeds":3,"mode":"page"})");
    ASSERT_TRUE(website);
    ASSERT_TRUE(website->website);
    EXPECT_FALSE(website->website->seeds);
    EXPECT_EQ(website->website->mode, QStringLiteral("page"));

    const auto confluence = status(R"(,"confluence":{"spaces":3})");
    ASSERT_TRUE(confluence);
    EXPECT_TRUE(confluence->confluence);

    const auto unindexed = status(R"(,"unindexed":{"sections":"x","documents":2})");
    ASSERT_TRUE(unindexed);
    ASSERT_TRUE(unindexed->unindexed);
    // The unreadable count becomes 0, not an absent value, and its neighbour is still read.
    EXPECT_EQ(unindexed->unindexed->sections, 0);
    EXPECT_EQ(unindexed->unindexed->holders, 2);
}

TEST(KnowledgeStatus, EmptyAndFalseAreNotAbsent) {
    const auto empties = status(R"(,"technologies":[],"errors":[],"previousIndex":false)");
    ASSERT_TRUE(empties);
    // An empty optional does not equal an empty list, so this passes only if the member was kept
    // as present.
    EXPECT_EQ(empties->technologies, QList<KnowledgeHolding>{});
    EXPECT_EQ(empties->errors, QStringList{});
    EXPECT_EQ(empties->previousIndex, false);
    EXPECT_NE(*empties, bare());
    // Sets one member alone, to show that an explicit false is enough to make two records differ.
    KnowledgeStatus onlyFalse = bare();
    onlyFalse.previousIndex = false;
    EXPECT_NE(onlyFalse, bare());
}

}  // namespace
}  // namespace quenmar
