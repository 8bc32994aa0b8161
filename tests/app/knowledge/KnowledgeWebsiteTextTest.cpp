/*
 * Pins the sentences that KnowledgeWebsiteText makes from a website's preview, run result and
 * stored status. Expected texts are mostly whole lists of lines, so wording, order and what is
 * left out are all checked together. Tests fill only some of the optional fields, because an
 * absent value often reads differently from an empty, zero or false one. Locale and time zone are
 * passed in with each call that needs them. The tests of result details skip the first line with
 * mid(1), as the headlines have a test of their own.
 */
#include "app/knowledge/core/KnowledgeWebsiteText.h"

#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;

// Fixed here because the expected texts depend on them: 12000 is written 12,000, and 14:14 UTC is
// written 2:14 PM. With the settings of the machine the tests would fail elsewhere.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QTimeZone utc = QTimeZone::utc();

// Only the address and the outcome are set. Each call returns a new value, so a test can fill in
// more fields without touching what another test starts from.
KnowledgeWebsitePreview minimalPreview() {
    KnowledgeWebsitePreview preview;
    preview.url = QStringLiteral("https://d.example/docs/");
    preview.outcome = QStringLiteral("ok");
    return preview;
}

// Holds the address and the outcome set in minimalPreview(), so a change to either there has to be
// made here too.
const QString previewHead =
    QStringLiteral("Preview of https://d.example/docs/: ok. Nothing was indexed and no index changed.");

TEST(KnowledgeWebsiteText, LimitLine) {
    struct Case {
        const char* limit;
        std::optional<qint64> value;
        const char* line;
    };
    // Eight limits have words of their own; a name that is not known is shown as it came, as with
    // maxFancy. The value is optional and drops out with its brackets, and it is grouped by the
    // locale but not checked for range, so -1 is printed.
    const Case cases[] = {
        {"maxPages", 500, "Limit reached: the page limit (500)"},
        {"maxDepth", 3, "Limit reached: the link depth limit (3)"},
        {"maxRequests", std::nullopt, "Limit reached: the request limit"},
        {"maxSeconds", 600, "Limit reached: the time limit (600)"},
        {"maxTotalDownloadBytes", 12000, "Limit reached: the download limit (12,000)"},
        {"maxTotalDecodedBytes", 1, "Limit reached: the size limit (1)"},
        {"maxSitemaps", 2, "Limit reached: the sitemap limit (2)"},
        {"maxDiscovered", 9, "Limit reached: the address limit (9)"},
        {"maxFancy", std::nullopt, "Limit reached: maxFancy"},
        {"a limit", -1, "Limit reached: a limit (-1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KnowledgeWebsiteText::limitLine({QString::fromUtf8(c.limit), c.value}, english),
                  QString::fromUtf8(c.line));
    }
}

TEST(KnowledgeWebsiteText, MinimalPreview) {
    // The line on pages appears even without counts. A missing count reads as 0 and takes the
    // plural, while the other missing fields give no line.
    EXPECT_EQ(KnowledgeWebsiteText::previewLines(minimalPreview(), english),
              (QStringList{previewHead,
                           "Pages: 0 pages readable of 0 addresses found. This is what the walk found "
                           "within the limits, not a count of the site."}));
}

TEST(KnowledgeWebsiteText, FullPreview) {
    KnowledgeWebsitePreview preview = minimalPreview();
    // Each effective rule gets a line of its own, in the order of the list.
    preview.scope = KnowledgeWebsiteScope{.effective = QStringList{"Only pages under /docs/", "Same host"}};
    preview.embedding = KnowledgeWebsiteEmbedding{.destination = QStringLiteral("embed.example"),
                                                  .sendsPassages = true,
                                                  .note = QStringLiteral("Via VPN.")};
    preview.robots = KnowledgeWebsiteRobots{.state = QStringLiteral("allowed"), .group = QStringLiteral("*")};
    // complete is left unset, and the reasons alone are enough for a preview to call the discovery
    // incomplete. The 3 here is not what the line on pages shows: that takes its 1 address from
    // counts, where the unknown key other is passed over.
    preview.discovery = KnowledgeWebsiteDiscovery{.reasons = QStringList{"robots", "time"}, .discovered = 3};
    preview.counts = QMap<QString, qint64>{{"readable", 1}, {"discovered", 1}, {"other", 4}};
    // A QMap goes by key, so binary-file comes before off-scope although it is added second.
    // Hyphens become spaces, a missing count reads as 0, and an empty list of examples leaves no
    // brackets.
    preview.excluded = QMap<QString, KnowledgeWebsiteExcluded>{
        {"off-scope", {.count = 2, .examples = QStringList{"https://d.example/blog/"}}},
        {"binary-file", {.examples = QStringList{}}},
    };
    preview.limitsReached = QList<KnowledgeWebsiteLimitReached>{{QStringLiteral("maxPages"), 1}};
    preview.notices = QStringList{"Sitemap found."};
    // Notices and warnings share the same prefix, Note, with the notices first. An error gets
    // Problem instead.
    preview.warnings = QStringList{"Slow site."};
    preview.error = QStringLiteral("Timed out once.");
    // The second page has no result and shows a question mark in its place. Its waiting time is
    // not mentioned in a preview, unlike in the result of a run.
    preview.pages = QList<KnowledgeWebsitePage>{
        {.url = QStringLiteral("https://d.example/docs/"), .result = QStringLiteral("would-index")},
        {.url = QStringLiteral("https://d.example/docs/x"),
         .reason = QStringLiteral("redirect"),
         .retryAfterSeconds = 5},
    };
    EXPECT_EQ(KnowledgeWebsiteText::previewLines(preview, english),
              (QStringList{
                  previewHead, "Scope: Only pages under /docs/", "Scope: Same host",
                  "Embedding: embed.example. Page text would be sent there.", "Via VPN.",
                  "robots.txt: allowed (rules for *)",
                  "Pages: 1 page readable of 1 address found. This is what the walk found within the limits, "
                  "not a count of the site.",
                  "Discovery is incomplete: robots; time",
                  "Left out: 0 addresses binary file; 2 addresses off scope (for example "
                  "https://d.example/blog/)",
                  "Limit reached: the page limit (1)", "Note: Sitemap found.", "Note: Slow site.",
                  "Problem: Timed out once.", "Addresses found:", "  would-index  https://d.example/docs/",
                  "  ?  https://d.example/docs/x (redirect)"}));
}

TEST(KnowledgeWebsiteText, PreviewEdgeLines) {
    KnowledgeWebsitePreview preview = minimalPreview();
    // Without a destination the embedding counts as not configured, and its note is held back even
    // though there is one.
    preview.embedding = KnowledgeWebsiteEmbedding{.sendsPassages = false, .note = QStringLiteral("hidden")};
    // A group without a state gives no robots.txt line at all.
    preview.robots = KnowledgeWebsiteRobots{.group = QStringLiteral("*")};
    // An explicit false with no reasons still gets its sentence, which then ends in a full stop
    // instead of a colon and a list.
    preview.discovery = KnowledgeWebsiteDiscovery{.complete = false, .reasons = QStringList{}};
    preview.excluded = QMap<QString, KnowledgeWebsiteExcluded>{};
    preview.pages = QList<KnowledgeWebsitePage>{};
    // The two counts are read separately: 1,234 readable pages stand beside 0 addresses, since the
    // missing discovered count is not derived from the other.
    preview.counts = QMap<QString, qint64>{{"readable", 1234}};
    EXPECT_EQ(KnowledgeWebsiteText::previewLines(preview, english),
              (QStringList{
                  previewHead, "Embedding: not configured. No page text leaves this computer for embedding.",
                  "Pages: 1,234 pages readable of 0 addresses found. This is what the walk found within the "
                  "limits, not a count of the site.",
                  "Discovery is incomplete."}));
    preview.discovery->complete = true;
    // The four lines above less the one on discovery leave three.
    EXPECT_EQ(KnowledgeWebsiteText::previewLines(preview, english).size(), 3);
}

TEST(KnowledgeWebsiteText, ResultHeadlines) {
    struct Case {
        const char* outcome;
        std::optional<bool> installed;
        std::optional<bool> isNew;
        std::optional<QString> error;
        const char* headline;
    };
    // For a stopped run, installed and isNew choose the sentence. An explicit false for installed
    // means that nothing was kept, and isNew then decides between not created and unchanged. An
    // absent installed is not taken as false: that row says the finished pages are kept. For a
    // failed run, the error stands in for the general reason.
    const Case cases[] = {
        {"complete", std::nullopt, std::nullopt, std::nullopt,
         "docs now has 12 pages added, 3 updated, 40 unchanged, 2 could not be read; 950 sections in all."},
        {"stopped", false, true, std::nullopt, "Stopped before any page was kept. docs was not created."},
        {"stopped", false, std::nullopt, std::nullopt,
         "Stopped before any page was kept. docs is unchanged."},
        {"stopped", std::nullopt, true, std::nullopt,
         "Stopped. docs keeps the pages that were finished (12 pages added, 3 updated, 40 unchanged, 2 could "
         "not be "
         "read); each page is added whole or not at all, and nothing was removed. Refresh to continue: "
         "unchanged "
         "pages are skipped."},
        {"failed", true, std::nullopt, std::nullopt,
         "docs was not changed by this run: no page could be read."},
        {"failed", true, std::nullopt, QStringLiteral("DNS failed"),
         "docs was not changed by this run: DNS failed."},
        {"partial", true, std::nullopt, std::nullopt,
         "docs is partly done: 12 pages added, 3 updated, 40 unchanged, 2 could not be read, 950 sections in "
         "all. "
         "What is missing is listed below."},
    };
    for (const Case& c : cases) {
        KnowledgeWebsiteResult result;
        result.outcome = QString::fromUtf8(c.outcome);
        result.installed = c.installed;
        result.isNew = c.isNew;
        result.error = c.error;
        // The same counts go into each case: 12 added, 3 updated, 40 unchanged, 2 that could not
        // be read, and no value for pages not read. What differs between the headlines therefore
        // comes from the outcome and the flags alone.
        result.pages = KnowledgeWebsiteResult::Pages{12, 3, 40, 2, std::nullopt};
        result.sections = 950;
        // Compared as a list of one, so an error told in the headline must not be repeated on a
        // line below it.
        EXPECT_EQ(KnowledgeWebsiteText::resultLines(result, QStringLiteral("docs"), english),
                  QStringList{QString::fromUtf8(c.headline)});
    }
    KnowledgeWebsiteResult bare;
    bare.outcome = QStringLiteral("complete");
    // With no counts at all, added, updated and unchanged still appear as 0, while the parts on
    // unreadable and unread pages are dropped.
    EXPECT_EQ(KnowledgeWebsiteText::resultLines(bare, QStringLiteral("docs"), english),
              QStringList{"docs now has 0 pages added, 0 updated, 0 unchanged; 0 sections in all."});
    // Here 1 page and 1 section take the singular. The 0 unreadable pages are left out and the 7
    // not read are named. In this headline 1234 is written without a separator, unlike the counts
    // on other lines.
    bare.pages = KnowledgeWebsiteResult::Pages{1, 1234, 0, 0, 7};
    bare.sections = 1;
    EXPECT_EQ(KnowledgeWebsiteText::resultLines(bare, QStringLiteral("docs"), english).first(),
              "docs now has 1 page added, 1234 updated, 0 unchanged, 7 not read; 1 section in all.");
}

TEST(KnowledgeWebsiteText, ResultDetailLines) {
    KnowledgeWebsiteResult result;
    result.outcome = QStringLiteral("partial");
    // The totals come from the numbers and not from the lists: 2 sections are reported though only
    // one is named below. A page whose earlier version was preserved gets a separate line.
    result.unindexed = KnowledgeUnindexed::fromJson(jsonObject(
        R"({"sections":2,"pages":1,"items":[{"page":"https://d.example/a","headingPath":"Big table"}],
            "preserved":[{"page":"https://d.example/b","sections":1}]})"));
    // The first page has everything: http-error loses its hyphen, the reason goes in brackets and
    // the wait is added. The second has only an address and is simply called failed.
    result.failedPages = QList<KnowledgeWebsitePage>{
        {.url = QStringLiteral("https://d.example/c"),
         .result = QStringLiteral("http-error"),
         .reason = QStringLiteral("503"),
         .retryAfterSeconds = 120},
        {.url = QStringLiteral("https://d.example/d")},
    };
    // The line above these pages counts the entries of the list, 2, and an entry without a reason
    // falls back to not read.
    result.notRead = QList<KnowledgeWebsiteResult::NotRead>{
        {QStringLiteral("https://d.example/e"), QStringLiteral("limit-reached")},
        {QStringLiteral("https://d.example/f"), std::nullopt},
    };
    result.limitsReached = QList<KnowledgeWebsiteLimitReached>{{QStringLiteral("maxPages"), 12000}};
    // A result gives each reason its own line, where a preview joins them with semicolons in one.
    result.discovery =
        KnowledgeWebsiteDiscovery{std::nullopt, false, QStringList{"sitemap too large", "robots"}, 1};
    // No reconciliation is set, so the page not seen leads to the hint about the box that removes
    // pages.
    result.notSeen = QStringList{"https://d.example/old"};
    // The shares become whole percentages: 0.825 is 82.5% and is rounded up to 83%, and 0.95 is
    // 95%.
    result.selfCheck = KnowledgeSelfCheck{std::nullopt, 40, 0.825, 0.95, std::nullopt};
    result.notices = QStringList{"n"};
    result.warnings = QStringList{"w"};
    const QStringList lines = KnowledgeWebsiteText::resultLines(result, QStringLiteral("docs"), english);
    // The expected order is fixed and does not follow the order in which the fields were set
    // above.
    EXPECT_EQ(
        lines.mid(1),
        (QStringList{
            "Not searchable: 2 sections in 1 page, stored in full",
            "  Big table (https://d.example/a)",
            "Kept the version indexed before: https://d.example/b (1 section of the new version is not "
            "searchable)",
            "Could not read https://d.example/c: http error (503); asked to wait 120 s. An earlier copy, if "
            "there is one, is kept.",
            "Could not read https://d.example/d: failed. An earlier copy, if there is one, is kept.",
            "2 addresses not read (a limit or a stop):",
            "  limit reached  https://d.example/e",
            "  not read  https://d.example/f",
            "Limit reached: the page limit (12,000)",
            "Discovery incomplete: sitemap too large",
            "Discovery incomplete: robots",
            "1 page held but not reached this time. Nothing is removed unless you tick Remove pages that are "
            "gone.",
            "Retrieval check: right section first for 83%, in the top 5 for 95% (40 questions made from the "
            "headings).",
            "Note: n",
            "Note: w",
        }));
}

TEST(KnowledgeWebsiteText, ResultReconciliationAndSelfCheckEdges) {
    KnowledgeWebsiteResult result;
    result.outcome = QStringLiteral("complete");
    result.notSeen = QStringList{"a", "b"};
    // complete is unset and not false, so a result passes over the reason, although a preview
    // would have reported it.
    result.discovery =
        KnowledgeWebsiteDiscovery{std::nullopt, std::nullopt, QStringList{"ignored"}, std::nullopt};
    // With removal requested, the hint about pages not reached gives way to what became of them. A
    // page kept without a reason is said to lack evidence that it is gone, and the sentence on
    // skipping is shown word for word.
    result.reconciliation = KnowledgeWebsiteResult::Reconciliation{
        true, QList<KnowledgeWebsiteResult::Removed>{},
        QList<KnowledgeWebsiteResult::Kept>{
            {QStringLiteral("https://d.example/k"), std::nullopt},
            {QStringLiteral("https://d.example/l"), QStringLiteral("timeout")}},
        QStringLiteral("Removal skipped: the walk was cut short.")};
    // No number of questions is given, and without it the line on the retrieval check is left out
    // even though both shares are known.
    result.selfCheck = KnowledgeSelfCheck{std::nullopt, std::nullopt, 0.5, 0.5, std::nullopt};
    EXPECT_EQ(KnowledgeWebsiteText::resultLines(result, QStringLiteral("docs"), english).mid(1),
              (QStringList{"Kept https://d.example/k: no evidence it is gone",
                           "Kept https://d.example/l: timeout", "Removal skipped: the walk was cut short."}));

    // Removal was not requested this time, so the removed page and the skip sentence are both
    // passed over and the hint returns, now for 2 pages.
    result.reconciliation = KnowledgeWebsiteResult::Reconciliation{
        false, QList<KnowledgeWebsiteResult::Removed>{{QStringLiteral("x"), QStringLiteral("410")}},
        std::nullopt, QStringLiteral("s")};
    // A missing share reads as 0%, while 1e300, far too large for a percentage, shows a question
    // mark in place of a number.
    result.selfCheck = KnowledgeSelfCheck{std::nullopt, 1, std::nullopt, 1e300, std::nullopt};
    EXPECT_EQ(KnowledgeWebsiteText::resultLines(result, QStringLiteral("docs"), english).mid(1),
              (QStringList{
                  "2 pages held but not reached this time. Nothing is removed unless you tick Remove pages "
                  "that are gone.",
                  "Retrieval check: right section first for 0%, in the top 5 for ?% (1 question made from "
                  "the headings)."}));

    // Only the flag, the skip sentence and the check change here. The page marked 410, ignored a
    // moment ago, is now listed, and the hint is gone again.
    result.reconciliation->requested = true;
    result.reconciliation->skipped.reset();
    result.selfCheck.reset();
    EXPECT_EQ(KnowledgeWebsiteText::resultLines(result, QStringLiteral("docs"), english).mid(1),
              QStringList{"Removed x (410)"});
}

// Makes a source of the website kind. A null argument leaves it without a summary, which is not
// the same as passing an empty JSON object.
KnowledgeSource websiteSource(const char* summaryJson) {
    KnowledgeSource source;
    source.name = QStringLiteral("docs");
    source.kind = QStringLiteral("website");
    if (summaryJson) source.website = KnowledgeWebsiteSummary::fromJson(jsonObject(summaryJson));
    return source;
}

TEST(KnowledgeWebsiteText, DetailLinesFromTheSummaryAlone) {
    // No mode is given, and the include paths are described as a section. Several seeds or paths
    // are joined with commas in one line.
    const KnowledgeSource source = websiteSource(
        R"({"seeds":["https://d.example/docs/","https://d.example/api/"],"includePaths":["/docs/","/api/"],
            "lastRefresh":{"outcome":"complete","finishedAt":"2025-03-05T14:14:00Z"}})");
    EXPECT_EQ(KnowledgeWebsiteText::detailLines(source, std::nullopt, english, utc),
              (QStringList{"Website: https://d.example/docs/, https://d.example/api/ (section /docs/, /api/)",
                           "Last refresh: complete, Mar 5, 2025 at 2:14 PM"}));
    // The mode page wins over the include path, which is not shown. An empty lastRefresh still
    // gives a line, with unknown for the outcome and never for the time.
    EXPECT_EQ(
        KnowledgeWebsiteText::detailLines(websiteSource(R"({"seeds":["https://d.example/"],"mode":"page",
                                                     "includePaths":["/x/"],"lastRefresh":{}})"),
                                          std::nullopt, english, utc),
        (QStringList{"Website: https://d.example/ (one page)", "Last refresh: unknown, never"}));
    // Being of the website kind is not enough: with neither a summary nor a status there are no
    // lines.
    EXPECT_TRUE(
        KnowledgeWebsiteText::detailLines(websiteSource(nullptr), std::nullopt, english, utc).isEmpty());
}

TEST(KnowledgeWebsiteText, DetailLinesFromTheStatus) {
    // Seeds, mode and outcome all differ from those in the status below, so a value taken from the
    // summary by mistake would show up in the lines.
    const KnowledgeSource source = websiteSource(
        R"({"seeds":["https://summary.example/"],"mode":"page","lastRefresh":{"outcome":"old"}})");
    // The state odd is not known and is dropped, and the others do not come out in the order
    // written here. maxDepth is missing and reads as 0 links. A finishedAt that is no date,
    // yesterday, is shown as it stands. The second stale page has no result and is called unknown.
    const auto status = KnowledgeWebsiteStatus::fromJson(jsonObject(R"({
        "seeds":["https://d.example/docs/"],"mode":"section","scope":{"includePaths":["/docs/"]},
        "limits":{"maxPages":12000,"concurrency":4},
        "pages":{"states":{"stale":1,"indexed":1200,"odd":3,"missing":2,"not-indexed":5}},
        "stale":[{"page":"https://d.example/docs/a","result":"http-error","reason":"503",
                  "lastSuccessAt":"2025-03-05T14:14:00Z"},{"page":"https://d.example/docs/b"}],
        "lastRefresh":{"outcome":"partial","finishedAt":"yesterday",
                       "discovery":{"complete":false,"reasons":["sitemap too large"]},
                       "limitsReached":[{"limit":"maxDepth","value":3}],"unindexed":{"preserved":1}},
        "error":"robots.txt could not be read"})"));
    // fromJson() returns an optional. Without this check a status that failed to parse would show
    // up below only as puzzling lines from the summary.
    ASSERT_TRUE(status);
    EXPECT_EQ(
        KnowledgeWebsiteText::detailLines(source, status, english, utc),
        (QStringList{
            "Website: https://d.example/docs/ (section /docs/)", "Last refresh: partial, yesterday",
            "Pages: 1,200 indexed, 2 missing (kept; the site said 404 or 410), 5 not indexed, 1 stale "
            "(kept; the last read failed)",
            "Limits: up to 12,000 pages, 0 links deep, 4 requests at once",
            "Last refresh: Limit reached: the link depth limit (3)",
            "Last refresh kept the earlier version of 1 page",
            "Last refresh, discovery incomplete: sitemap too large",
            "Not refreshed: https://d.example/docs/a (http error, 503; last read Mar 5, 2025 at 2:14 PM)",
            "Not refreshed: https://d.example/docs/b (unknown)",
            "Website state: robots.txt could not be read"}));
}

TEST(KnowledgeWebsiteText, DetailLinesMixStatusAndSummary) {
    const KnowledgeSource source = websiteSource(
        R"({"seeds":["https://summary.example/"],"includePaths":["/s/"],"lastRefresh":{"outcome":"old"}})");
    // Empty seeds in the status win over the summary's; an empty states map gives no Pages line.
    const auto emptySeeds =
        KnowledgeWebsiteStatus::fromJson(jsonObject(R"({"seeds":[],"pages":{"states":{}},"limits":{}})"));
    // The status has no lastRefresh, so the summary's is used, and its lack of a time reads as
    // never. The limits are present but empty, which still gives a line of zeros, while the empty
    // seeds leave no Website line.
    EXPECT_EQ(
        KnowledgeWebsiteText::detailLines(source, emptySeeds, english, utc),
        (QStringList{"Last refresh: old, never", "Limits: up to 0 pages, 0 links deep, 0 requests at once"}));
    // The status lacks seeds and include paths: the summary's stand in; unknown states give a bare line.
    const auto sparse = KnowledgeWebsiteStatus::fromJson(jsonObject(
        R"({"mode":"section","pages":{"states":{"odd":1}},"lastRefresh":{"outcome":"complete"}})"));
    // Here the limits are absent rather than empty, so their line is gone. The outcome complete
    // comes from the status, which has a lastRefresh of its own, and replaces the summary's old.
    EXPECT_EQ(KnowledgeWebsiteText::detailLines(source, sparse, english, utc),
              (QStringList{"Website: https://summary.example/ (section /s/)", "Last refresh: complete, never",
                           "Pages: "}));
}

}  // namespace
}  // namespace quenmar
