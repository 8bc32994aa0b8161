/*
 * Checks how the engine's JSON lines become the progress, preview and result records of a website
 * run. Progress lines are compared through the sentence they turn into, and through lines that
 * must be refused. For preview and result, one realistic line is read and checked field by field;
 * then single values in it are changed, and each change must either refuse the whole line or alter
 * just the expected part of the record. The recurring rule is that a known key with a wrong type
 * refuses the line, while an unknown key is ignored.
 */
#include "app/knowledge/core/KnowledgeWebsitePreview.h"
#include "app/knowledge/core/KnowledgeWebsiteProgress.h"
#include "app/knowledge/core/KnowledgeWebsiteResult.h"

#include "KnowledgeWebsiteFixtures.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quenmar {
namespace knowledge_website_records_test {
namespace {

using test::websiteFixture;

// The locales are fixed so that the digit grouping in the expected sentences does not depend on
// the machine that runs the tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);
// An undefined value makes the edit helper take the key out. That is a different case from JSON
// null, which leaves the key in place, and the tables below use both.
const QJsonValue removed(QJsonValue::Undefined);

TEST(KnowledgeWebsiteProgress, Sentences) {
    struct Case {
        const char* line;
        // This is a reference, so it has to name an object that outlives the table, as the two
        // locales above do.
        const QLocale& locale;
        const char* sentence;
    };
    // A rate is shown with one decimal, so 12 becomes 12.0 and 2.34 becomes 2.3, and a rate of
    // zero or less is left out. The phases robots, sitemaps and done replace the counts with their
    // own text; another phase, or "Robots" with a capital, falls back to the counts. The
    // self-check stage has a sentence of its own and ignores both phase and rate.
    const Case cases[] = {
        {R"({"stage":"website","done":3,"of":10})", english, "Reading pages: 3 of 10 addresses found so far"},
        {R"({"stage":"website","done":3,"of":10,"rate":0.5})", english,
         "Reading pages: 3 of 10 addresses found so far (0.5/s)"},
        {R"({"stage":"website","done":3,"of":10,"rate":12})", english,
         "Reading pages: 3 of 10 addresses found so far (12.0/s)"},
        {R"({"stage":"website","done":3,"of":10,"rate":0})", english,
         "Reading pages: 3 of 10 addresses found so far"},
        {R"({"stage":"website","done":3,"of":10,"rate":-1.5})", english,
         "Reading pages: 3 of 10 addresses found so far"},
        {R"({"stage":"website","phase":"robots","done":3,"of":10,"rate":2})", english,
         "Reading robots.txt\u2026"},
        {R"({"stage":"website","phase":"sitemaps","done":0,"of":0})", english, "Looking for a sitemap\u2026"},
        {R"({"stage":"website","phase":"done","done":9,"of":9})", english, "Finishing\u2026"},
        {R"({"stage":"website","phase":"links","done":3,"of":10})", english,
         "Reading pages: 3 of 10 addresses found so far"},
        {R"({"stage":"website","phase":"Robots","done":3,"of":10})", english,
         "Reading pages: 3 of 10 addresses found so far"},
        {R"({"stage":"self-check","phase":"robots","done":2,"of":40,"rate":3})", english,
         "Checking how findable the headings are: 2 of 40"},
        {R"({"stage":"website","done":1234,"of":5000})", english,
         "Reading pages: 1,234 of 5,000 addresses found so far"},
        // Counts follow the locale; the rate keeps its full stop.
        {R"({"stage":"website","done":12345,"of":20000,"rate":2.34})", german,
         "Reading pages: 12.345 of 20.000 addresses found so far (2.3/s)"},
    };
    for (const Case& c : cases) {
        const auto progress = KnowledgeWebsiteProgress::decode(QString::fromUtf8(c.line));
        // The assertion stops the test here, since the next line reads through the optional.
        ASSERT_TRUE(progress) << c.line;
        EXPECT_EQ(progress->sentence(c.locale), QString::fromUtf8(c.sentence)) << c.line;
    }
}

TEST(KnowledgeWebsiteProgress, DecodesOnlyStrictLinesOfItsTwoStages) {
    // Each line has one thing wrong: a stage that is not one of the two, a missing count, a value
    // of the wrong type, or text that is not a JSON object. A single bad item inside warnings is
    // enough to refuse the line, and so is a rate given as a word.
    const char* nothing[] = {
        R"({"stage":"embed","done":1,"of":2})",
        R"({"stage":"Website","done":1,"of":2})",
        R"({"stage":"website","done":1})",
        R"({"stage":"website","done":"1","of":2})",
        R"({"stage":"website","done":1,"of":2,"warnings":[3]})",
        R"({"stage":"website","done":1,"of":2,"limitsReached":"maxPages"})",
        R"({"stage":"website","done":1,"of":2,"rate":"fast"})",
        R"({"stage":null,"done":1,"of":2})",
        R"(["website"])",
        "Reading pages",
        "",
    };
    for (const char* line : nothing)
        EXPECT_FALSE(KnowledgeWebsiteProgress::decode(QString::fromUtf8(line))) << line;

    // No "type" is needed, and another one does not matter; unknown keys are ignored.
    const auto full = KnowledgeWebsiteProgress::decode(QStringLiteral(
        R"({"type":"result","stage":"website","phase":null,"done":4,"of":9,"current":"https://d.example/a",)"
        R"("rate":1,"warnings":["slow"],"requests":12,"downloadedBytes":4096,"limitsReached":["maxDepth"],)"
        R"("x":{"y":1}})"));
    ASSERT_TRUE(full);
    // The whole record is compared, so a field filled by mistake fails as well. The rate is
    // written as the integer 1 and must still read as the number 1.0.
    EXPECT_EQ(*full, (KnowledgeWebsiteProgress{.stage = "website",
                                               .done = 4,
                                               .of = 9,
                                               .current = "https://d.example/a",
                                               .rate = 1.0,
                                               .warnings = QStringList{"slow"},
                                               .requests = 12,
                                               .downloadedBytes = 4096,
                                               .limitsReached = QStringList{"maxDepth"}}));
}

// One value of a realistic line changed, and what the record then reads: nothing (no change of the
// record given), or the whole line's record changed so.
template <class Record>
struct Edit {
    // The path uses the edit helper's syntax, with dots for keys and brackets for list positions.
    // A key that itself contains a dot cannot be reached this way.
    const char* path;
    QJsonValue value;
    // An empty function means that the line must be refused. A change that is expected to have no
    // effect therefore needs a lambda with an empty body, not {}.
    std::function<void(Record&)> change;
};

// The first entry of a list the realistic line holds, to change in the expected record; a line read
// without it stops the test instead of reading past the list.
template <class T>
T& firstOf(std::optional<QList<T>>& list) {
    // Calling value() throws as well when the list itself is absent, so both cases end in an
    // exception. Google Test reports that as a failure of the running test.
    if (list.value().isEmpty()) throw std::out_of_range("the realistic line's list reads empty");
    return list->first();
}

// Applies each edit to a fresh copy of the realistic line, so edits do not add up. The expected
// record starts from the unedited one and gets only the stated change, which also proves that the
// rest of the record stays untouched.
template <class Record>
void expectEdits(const char* fixture, const QList<Edit<Record>>& edits) {
    const QJsonObject line = websiteFixture(fixture);
    const std::optional<Record> whole = Record::fromJson(line);
    // If the realistic line itself were refused, each row that expects a refusal would pass for
    // the wrong reason.
    ASSERT_TRUE(whole);
    for (const Edit<Record>& edit : edits) {
        const std::optional<Record> read =
            Record::fromJson(test::edited(line, QString::fromUtf8(edit.path), edit.value));
        if (!edit.change) {
            EXPECT_FALSE(read) << edit.path;
            // Refused rows stop here, because there is no record to compare and calling the empty
            // function would throw.
            continue;
        }
        ASSERT_TRUE(read) << edit.path;
        Record expected = *whole;
        edit.change(expected);
        EXPECT_EQ(*read, expected) << edit.path;
    }
}

TEST(KnowledgeWebsitePreview, TheRealisticLineReadsWhole) {
    const auto preview = KnowledgeWebsitePreview::fromJson(websiteFixture("website-preview.json"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->url, "https://docs.example.com/guide/");
    // The field is compared with false and not just tested, because an absent value would also
    // count as not true.
    EXPECT_EQ(preview->exhaustive, false);
    EXPECT_EQ(preview->note, "Addresses from the sitemap and from links.");
    EXPECT_EQ(preview->scope,
              (KnowledgeWebsiteScope{.mode = "section",
                                     .host = "docs.example.com",
                                     .includePaths = QStringList{"/guide/"},
                                     .excludePaths = QStringList{"/guide/archive/"},
                                     .effective = QStringList{"Pages under https://docs.example.com/guide/",
                                                              "Same host only, no query strings"}}));
    EXPECT_EQ(preview->embedding, (KnowledgeWebsiteEmbedding{.choice = "default",
                                                             .kind = "bundled",
                                                             .destination = "this computer",
                                                             .model = "minilm-l6",
                                                             .sendsPassages = false}));
    EXPECT_EQ(preview->robots, (KnowledgeWebsiteRobots{.state = "allowed", .group = "*"}));
    EXPECT_EQ(preview->counts,
              (QMap<QString, qint64>{{"readable", 212}, {"discovered", 214}, {"redirected", 1}}));
    ASSERT_TRUE(preview->pages);
    // The size is asserted first because the checks below read positions 2 and 3, and reading past
    // the end of a QList is undefined.
    ASSERT_EQ(preview->pages->size(), 4);
    EXPECT_EQ(preview->pages->at(2),
              (KnowledgeWebsitePage{.url = "https://docs.example.com/guide/old",
                                    .result = "redirect-outside-scope",
                                    .outcome = "skipped",
                                    .reason = "Moves to https://docs.example.com/blog/old",
                                    .status = 301}));
    EXPECT_EQ(preview->pages->at(3).retryAfterSeconds, 30);
    ASSERT_TRUE(preview->excluded);
    // An entry that gives a count and no examples leaves the examples absent. The lookup by
    // value() returns a default entry for a missing key, which the count of 1 rules out.
    EXPECT_EQ(preview->excluded->value("robots-disallowed"), (KnowledgeWebsiteExcluded{.count = 1}));
    EXPECT_EQ(preview->limitsReached, (QList<KnowledgeWebsiteLimitReached>{{"maxPages", 500}}));
    // The counters compare as one group: 216 requests, 1843200 bytes and 4.2 seconds must all have
    // been read from the same object.
    EXPECT_EQ(preview->counters, (KnowledgeWebsitePreview::Counters{
                                     .requests = 216, .downloadedBytes = 1843200, .elapsedSeconds = 4.2}));
    EXPECT_EQ(preview->warnings, QStringList{"The site asks for one request per second."});
    EXPECT_FALSE(preview->error);
}

TEST(KnowledgeWebsitePreview, OneValueChanged) {
    // Only url and outcome are needed at the top, and each page needs its url. A null robots reads
    // as absent, but an empty object reads as present with nothing in it. A reached limit is read
    // more loosely: the string "40" counts as the number 40, and a missing name becomes "a limit".
    // Elsewhere a number in quotes, such as "200" for a page's status, refuses the whole line. The
    // type key is not looked at here.
    expectEdits<KnowledgeWebsitePreview>(
        "website-preview.json",
        {
            {"url", removed, {}},
            {"outcome", QJsonValue::Null, {}},
            {"outcome", 1, {}},
            {"exhaustive", "yes", {}},
            {"pages[1].url", removed, {}},
            {"pages[0].status", "200", {}},
            {"counts.readable", "212", {}},
            {"excluded.off-scope.count", "2", {}},
            {"scope.effective", QJsonArray{1}, {}},
            {"limitsReached[0]", "maxPages", {}},
            {"robots", QJsonValue::Null, [](auto& p) { p.robots.reset(); }},
            {"robots", QJsonObject{}, [](auto& p) { p.robots = KnowledgeWebsiteRobots{}; }},
            {"embedding", QJsonObject{}, [](auto& p) { p.embedding = KnowledgeWebsiteEmbedding{}; }},
            {"limitsReached[0].value", "40", [](auto& p) { firstOf(p.limitsReached).value = 40; }},
            {"limitsReached[0].limit", removed, [](auto& p) { firstOf(p.limitsReached).limit = "a limit"; }},
            {"counts.discovered", removed, [](auto& p) { p.counts.value().remove("discovered"); }},
            {"excluded.off-scope.examples", removed,
             [](auto& p) { p.excluded.value()["off-scope"].examples.reset(); }},
            {"counters.elapsedSeconds", 4, [](auto& p) { p.counters.value().elapsedSeconds = 4.0; }},
            // Keys the record does not name, at any depth.
            {"pages[0].depth", 2, [](auto&) {}},
            {"scope.extra", QJsonObject{{"a", 1}}, [](auto&) {}},
            {"robots.crawlDelay", 1, [](auto&) {}},
            {"type", "summary", [](auto&) {}},
        });
    // With just the required keys the line is still read, and every other field must stay at its
    // default, not be filled with zeros or empty lists.
    const auto bare = KnowledgeWebsitePreview::fromJson(
        QJsonObject{{"type", "preview"}, {"url", "https://d.example/"}, {"outcome", "ok"}});
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (KnowledgeWebsitePreview{.url = "https://d.example/", .outcome = "ok"}));
}

TEST(KnowledgeWebsiteResult, TheRealisticLineReadsWhole) {
    const auto result = KnowledgeWebsiteResult::fromJson(websiteFixture("website-result.json"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->imported, "2025-03-05T14:14:00Z");
    EXPECT_EQ(result->outcome, "partial");
    EXPECT_EQ(result->installed, true);
    EXPECT_EQ(result->isNew, true);
    // The five counts are matched by position in the order the struct declares them, so reordering
    // its fields would change what this line checks.
    EXPECT_EQ(result->pages, (KnowledgeWebsiteResult::Pages{198, 0, 0, 2, 12}));
    EXPECT_EQ(result->results, (QMap<QString, qint64>{{"indexed", 198}, {"http-error", 2}}));
    ASSERT_TRUE(result->failedPages);
    // Both the presence of the list and its having an entry are asserted, since the next line
    // reads position 0.
    ASSERT_FALSE(result->failedPages->isEmpty());
    EXPECT_EQ(result->failedPages->at(0), (KnowledgeWebsitePage{.url = "https://docs.example.com/guide/busy",
                                                                .result = "http-error",
                                                                .outcome = "failed",
                                                                .reason = "503",
                                                                .status = 503,
                                                                .retryAfterSeconds = 120}));
    // The second address comes without a reason, which must read as absent and not as empty text.
    EXPECT_EQ(result->notRead, (QList<KnowledgeWebsiteResult::NotRead>{
                                   {"https://docs.example.com/guide/ref/a", "limit-reached"},
                                   {"https://docs.example.com/guide/ref/b", std::nullopt}}));
    EXPECT_EQ(result->sections, 4210);
    EXPECT_EQ(result->seconds, 93.5);
    ASSERT_TRUE(result->discovery);
    EXPECT_EQ(result->discovery->complete, false);
    EXPECT_EQ(result->limitsReached, (QList<KnowledgeWebsiteLimitReached>{{"maxPages", 200}}));
    EXPECT_EQ(result->notSeen, QStringList{"https://docs.example.com/guide/gone"});
    // Removed and kept pages are separate types, each holding a page and an optional reason. As
    // above, the reason missing for the kept page has to stay absent.
    EXPECT_EQ(
        result->reconciliation,
        (KnowledgeWebsiteResult::Reconciliation{
            true, QList<KnowledgeWebsiteResult::Removed>{{"https://docs.example.com/guide/gone", "410"}},
            QList<KnowledgeWebsiteResult::Kept>{{"https://docs.example.com/guide/maybe", std::nullopt}},
            "Nothing else was removed."}));
    EXPECT_EQ(result->notices, QStringList{"Indexed with the built-in model."});
    EXPECT_EQ(result->warnings, QStringList{"Two pages could not be read."});
    // The assertions before selfCheck and unindexed protect the arrow access that follows, which
    // is undefined on an empty optional.
    ASSERT_TRUE(result->selfCheck);
    EXPECT_EQ(result->selfCheck->count, 40);
    EXPECT_EQ(result->error, "Some pages failed.");
    ASSERT_TRUE(result->unindexed);
    EXPECT_EQ(result->unindexed->sections, 1);
}

TEST(KnowledgeWebsiteResult, OneValueChanged) {
    // The same rules hold for the result, where only outcome is required at the top. Entries in
    // failedPages and notRead need their url, and those in removed and keptUnknown need their
    // page; one entry without it refuses the whole line. A failed page's title is a known key, so
    // the number 7 is refused there, while pages.extra is ignored. A limit's name of the wrong
    // type becomes "a limit" instead of refusing the line.
    expectEdits<KnowledgeWebsiteResult>(
        "website-result.json",
        {
            {"outcome", removed, {}},
            {"outcome", QJsonValue::Null, {}},
            {"outcome", 3, {}},
            {"installed", "true", {}},
            {"sections", "12", {}},
            {"notSeen", QJsonArray{3}, {}},
            {"failedPages[1].url", removed, {}},
            {"notRead[0].url", removed, {}},
            {"reconciliation.removed[0].page", removed, {}},
            {"reconciliation.keptUnknown[0].page", removed, {}},
            {"unindexed", "none", {}},
            {"selfCheck.count", "40", {}},
            {"results.indexed", "198", {}},
            {"limitsReached[0]", "maxPages", {}},
            {"seconds", 12, [](auto& r) { r.seconds = 12.0; }},
            {"limitsReached[0].limit", 5, [](auto& r) { firstOf(r.limitsReached).limit = "a limit"; }},
            {"unindexed", QJsonObject{},
             [](auto& r) { r.unindexed = KnowledgeUnindexed::fromJson(QJsonObject{}); }},
            {"reconciliation", QJsonValue::Null, [](auto& r) { r.reconciliation.reset(); }},
            {"failedPages[0].title", 7, {}},
            {"pages.extra", 1, [](auto&) {}},
            {"reconciliation.removed[0].when", "now", [](auto&) {}},
        });
    // The outcome alone is enough for a result. The comparison with a record that has only this
    // field set shows that the missing lists and counts stay absent.
    const auto bare =
        KnowledgeWebsiteResult::fromJson(QJsonObject{{"type", "result"}, {"outcome", "partial"}});
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (KnowledgeWebsiteResult{.outcome = "partial"}));
}

}  // namespace
}  // namespace knowledge_website_records_test
}  // namespace quenmar
