/*
 * Checks how knowledge records are decoded from JSON and how much bad input each one tolerates. In
 * the strict records one member of the wrong type rejects the whole record, nested ones included.
 * The record of a reached limit replaces or drops what it can't read, and the website status gives
 * up just the top-level member that holds the fault. Most tests compare a decoded record with one
 * built by hand, then run through inputs that must be refused or read as something simpler.
 */
#include "app/knowledge/core/KnowledgeEmbeddingProfile.h"
#include "app/knowledge/core/KnowledgePolicy.h"
#include "app/knowledge/core/KnowledgeRebuildPlan.h"
#include "app/knowledge/core/KnowledgeWebsiteLimitReached.h"
#include "app/knowledge/core/KnowledgeWebsitePreview.h"
#include "app/knowledge/core/KnowledgeWebsiteStatus.h"
#include "app/knowledge/core/KnowledgeWebsiteSummary.h"

#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;

// Reports only whether the text was accepted, for inputs where the contents don't matter. T
// appears only in the body, so callers must name it.
template <class T>
bool decodes(const char* json) {
    return T::fromJson(jsonObject(json)).has_value();
}

TEST(KnowledgeEmbeddingProfile, StrictOptionalMembers) {
    // The member x is unknown to the record and must be ignored rather than cause a refusal.
    const auto profile = KnowledgeEmbeddingProfile::fromJson(jsonObject(
        R"({"kind":"remote","model":"m","revision":"r","dimensions":384,"fingerprint":"f","decisions":["d"],"x":1})"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(*profile,
              (KnowledgeEmbeddingProfile{QStringLiteral("remote"), QStringLiteral("m"), QStringLiteral("r"),
                                         384, QStringLiteral("f"), QStringList{QStringLiteral("d")}}));
    EXPECT_TRUE(profile->isRemote());
    // The kind is compared with case: "Remote" still decodes, but the profile doesn't count as
    // remote.
    const auto capitalised = KnowledgeEmbeddingProfile::fromJson(jsonObject(R"({"kind":"Remote"})"));
    ASSERT_TRUE(capitalised);
    EXPECT_FALSE(capitalised->isRemote());
    // A null member reads like an absent one, so this equals a profile with nothing set.
    EXPECT_EQ(KnowledgeEmbeddingProfile::fromJson(jsonObject(R"({"kind":null})")),
              std::optional(KnowledgeEmbeddingProfile{}));
    // Nothing is converted: the string "384" is no number for dimensions, and a list with a single
    // non-string element fails the whole profile.
    for (const char* bad :
         {R"({"dimensions":"384"})", R"({"kind":1})", R"({"decisions":"d"})", R"({"decisions":[1]})"}) {
        EXPECT_FALSE(decodes<KnowledgeEmbeddingProfile>(bad)) << bad;
    }
}

// Unlike the embedding profile, a policy can't be read from an empty object: decisions and
// searchable must both be there, as must the members of each decision.
TEST(KnowledgePolicy, RequiredMembersAndDecisions) {
    const auto policy = KnowledgePolicy::fromJson(jsonObject(R"({"decisions":[
        {"decision":"retention","required":true,"state":"ok","text":"Kept 30 days.","usable":true}],
        "searchable":false,"refusal":"No.","off":["x"],"measured":true})"));
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->decisions,
              (QList<KnowledgeDecisionState>{{QStringLiteral("retention"), true, QStringLiteral("ok"),
                                              QStringLiteral("Kept 30 days."), true}}));
    EXPECT_EQ(policy->refusal, QStringLiteral("No."));
    // In order: searchable missing, decisions missing, searchable given as text, a decision
    // without usable, and a number in the off list.
    for (const char* bad : {
             R"({"decisions":[]})",
             R"({"searchable":true})",
             R"({"decisions":[],"searchable":"yes"})",
             R"({"decisions":[{"decision":"d","required":true,"state":"s","text":"t"}],"searchable":true})",
             R"({"decisions":[],"searchable":true,"off":[1]})",
         }) {
        EXPECT_FALSE(decodes<KnowledgePolicy>(bad)) << bad;
    }
}

// The discard text is the one member a candidate can't do without. A missing file reads as
// nullopt, the first value in the expected record, but a file of the wrong type refuses the
// candidate even when discard is present.
TEST(KnowledgeRebuildPlan, CandidateNeedsDiscard) {
    const auto candidate = KnowledgeRebuildPlan::Candidate::fromJson(
        jsonObject(R"({"schema":"kb_2","entry":"e","discard":"quenmar x"})"));
    ASSERT_TRUE(candidate);
    EXPECT_EQ(*candidate,
              (KnowledgeRebuildPlan::Candidate{std::nullopt, QStringLiteral("kb_2"), QStringLiteral("e"),
                                               QStringLiteral("quenmar x")}));
    EXPECT_FALSE(decodes<KnowledgeRebuildPlan::Candidate>(R"({"file":"f"})"));
    EXPECT_FALSE(decodes<KnowledgeRebuildPlan::Candidate>(R"({"file":1,"discard":"d"})"));
}

TEST(KnowledgeWebsiteLimitReached, ReadLeniently) {
    struct Case {
        const char* json;
        const char* limit;
        std::optional<qint64> value;
    };
    // A limit that is missing, null or not a string becomes "a limit", while an empty string is
    // kept as it is. The value may be a whole number or a string holding exactly one, so "-3"
    // gives -3 and "25 " with its trailing space gives nothing. 9223372036854775808 is one more
    // than qint64 can hold, so it is dropped rather than wrapped. Fractions are dropped too, not
    // rounded.
    const Case cases[] = {
        {R"({"limit":"maxPages","value":"25"})", "maxPages", 25},
        {R"({"limit":"maxPages","value":500})", "maxPages", 500},
        {R"({"value":1})", "a limit", 1},
        {R"({"limit":null})", "a limit", std::nullopt},
        {R"({"limit":7,"value":"-3"})", "a limit", -3},
        {R"({"limit":"","value":"25 "})", "", std::nullopt},
        {R"({"limit":"maxDepth","value":"2.5"})", "maxDepth", std::nullopt},
        {R"({"limit":"maxDepth","value":"9223372036854775808"})", "maxDepth", std::nullopt},
        {R"({"limit":"maxDepth","value":2.5})", "maxDepth", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto limit = KnowledgeWebsiteLimitReached::fromJson(jsonObject(c.json));
        ASSERT_TRUE(limit) << c.json;
        EXPECT_EQ(*limit, (KnowledgeWebsiteLimitReached{QString::fromUtf8(c.limit), c.value})) << c.json;
    }
    // Leniency covers the members only: a value that isn't an object still gives no record.
    EXPECT_FALSE(KnowledgeWebsiteLimitReached::fromJson(QJsonValue(QStringLiteral("maxPages"))));
}

// Text in place of a boolean, or a number in place of text, refuses the whole discovery.
TEST(KnowledgeWebsiteDiscovery, Strict) {
    const auto discovery = KnowledgeWebsiteDiscovery::fromJson(
        jsonObject(R"({"method":"sitemap","complete":false,"reasons":["r"],"discovered":4})"));
    ASSERT_TRUE(discovery);
    EXPECT_EQ(*discovery, (KnowledgeWebsiteDiscovery{QStringLiteral("sitemap"), false, QStringList{"r"}, 4}));
    EXPECT_FALSE(decodes<KnowledgeWebsiteDiscovery>(R"({"complete":"no"})"));
    EXPECT_FALSE(decodes<KnowledgeWebsiteDiscovery>(R"({"method":3})"));
}

TEST(KnowledgeWebsiteSummary, StrictAtEveryDepth) {
    const auto summary = KnowledgeWebsiteSummary::fromJson(jsonObject(
        R"({"seeds":["https://d.example/"],"mode":"page","host":"d.example","includePaths":["/docs/"],
            "lastRefresh":{"outcome":null}})"));
    ASSERT_TRUE(summary);
    // The inner object holds only a null outcome, so it reads as a Last with nothing set.
    EXPECT_EQ(summary->lastRefresh, KnowledgeWebsiteSummary::Last{});
    EXPECT_EQ(KnowledgeWebsiteSummary::fromJson(jsonObject("{}")), std::optional(KnowledgeWebsiteSummary{}));
    // A fault inside lastRefresh reaches the top: a numeric finishedAt refuses the entire summary,
    // where the website status below would lose only its lastRefresh.
    for (const char* bad : {R"({"seeds":"https://d.example/"})", R"({"seeds":3})", R"({"mode":1})",
                            R"({"lastRefresh":{"finishedAt":5}})", R"({"lastRefresh":"x"})"}) {
        EXPECT_FALSE(decodes<KnowledgeWebsiteSummary>(bad)) << bad;
    }
}

TEST(KnowledgeWebsiteStatus, EachMemberIsForgivenOnItsOwn) {
    // Forgiveness starts inside the object; a bare string has no members to forgive and is
    // refused.
    EXPECT_FALSE(KnowledgeWebsiteStatus::fromJson(QJsonValue(QStringLiteral("x"))));
    EXPECT_EQ(KnowledgeWebsiteStatus::fromJson(jsonObject("{}")), std::optional(KnowledgeWebsiteStatus{}));

    // A status with every part readable, as the baseline for the faulty ones further down.
    const auto full = KnowledgeWebsiteStatus::fromJson(jsonObject(R"({
        "seeds":["https://d.example/docs/"],"mode":"section",
        "scope":{"host":"d.example","includePaths":["/docs/"],"excludePaths":[],"effective":["Only /docs/"]},
        "limits":{"maxPages":500,"maxDepth":3,"concurrency":2},
        "pages":{"states":{"indexed":12,"odd":3},"results":{"ok":12}},
        "stale":[{"page":"https://d.example/docs/a","result":"http-error","lastSuccessAt":"2025-03-05T10:00:00Z"}],
        "lastRefresh":{"outcome":"complete","finishedAt":"2025-03-05T10:00:00Z",
                       "discovery":{"complete":false,"reasons":["robots"]},
                       "limitsReached":[{"limit":"maxPages","value":"500"}],"unindexed":{"preserved":2}},
        "error":"bad","version":2})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->limits, (QMap<QString, qint64>{{"maxPages", 500}, {"maxDepth", 3}, {"concurrency", 2}}));
    ASSERT_TRUE(full->pages);
    // State names aren't checked against a fixed set, so an unfamiliar one such as "odd" keeps its
    // count.
    EXPECT_EQ(full->pages->states, (QMap<QString, qint64>{{"indexed", 12}, {"odd", 3}}));
    ASSERT_TRUE(full->stale);
    // Calling first() on an empty list is invalid in Qt, so the test has to stop here if nothing
    // was read.
    ASSERT_FALSE(full->stale->isEmpty());
    EXPECT_EQ(full->stale->first().result, QStringLiteral("http-error"));
    ASSERT_TRUE(full->lastRefresh);
    // The value was sent as the string "500" and arrives as a number, because this nested record
    // keeps its own lenient reading.
    EXPECT_EQ(full->lastRefresh->limitsReached,
              (QList<KnowledgeWebsiteLimitReached>{{QStringLiteral("maxPages"), 500}}));
    ASSERT_TRUE(full->lastRefresh->unindexed);
    EXPECT_EQ(full->lastRefresh->unindexed->preservedCount, 2);
    EXPECT_EQ(full->error, QStringLiteral("bad"));

    // One unreadable member leaves only itself absent: the status reads as the same without it.
    struct Case {
        const char* json;
        const char* readAs;
    };
    // The fault takes the whole top-level member with it, not just the part that is wrong. A
    // maxPages of "50" drops all of limits, since numbers in text aren't accepted there. A stale
    // entry without a page drops the stale list, and one limitsReached element that isn't an
    // object drops all of lastRefresh. When two members are bad, as with scope and pages, both go
    // and the rest is read as usual.
    const Case cases[] = {
        {R"({"mode":3,"seeds":["a","b"]})", R"({"seeds":["a","b"]})"},
        {R"({"limits":{"maxPages":"50"},"seeds":["a"]})", R"({"seeds":["a"]})"},
        {R"({"stale":[{"result":"x"}],"mode":"page"})", R"({"mode":"page"})"},
        {R"({"stale":[{"page":"p","lastSuccessAt":5}],"error":"e"})", R"({"error":"e"})"},
        {R"({"lastRefresh":{"finishedAt":5},"pages":{"states":{}},"limits":{}})",
         R"({"pages":{"states":{}},"limits":{}})"},
        {R"({"lastRefresh":{"limitsReached":["maxPages"]},"seeds":[]})", R"({"seeds":[]})"},
        {R"({"lastRefresh":{"unindexed":"x"}})", "{}"},
        {R"({"scope":{"includePaths":"/docs"},"pages":{"states":{"a":"1"}}})", "{}"},
        {R"({"seeds":null,"error":7})", "{}"},
    };
    for (const Case& c : cases) {
        const auto status = KnowledgeWebsiteStatus::fromJson(jsonObject(c.json));
        // Both sides of the comparison below are optionals, and two failed reads would compare
        // equal. This makes sure that a status was really read.
        ASSERT_TRUE(status) << c.json;
        EXPECT_EQ(status, KnowledgeWebsiteStatus::fromJson(jsonObject(c.readAs))) << c.json;
    }
}

}  // namespace
}  // namespace quenmar
