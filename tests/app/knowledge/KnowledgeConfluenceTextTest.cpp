// The report lines of Confluence runs, details, sign-in tests and counts, built from decoded fixtures.

#include "app/knowledge/core/KnowledgeConfluenceText.h"

#include "app/knowledge/core/KnowledgeText.h"

#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace knowledge_confluence_text_test {
namespace {

using test::jsonObject;
namespace Text = KnowledgeConfluenceText;

// Pins the exact wording, order and number format of the text built for Confluence sources. Small
// JSON fixtures are decoded into results, source records, sign-in replies or counts, and the
// matching KnowledgeConfluenceText function turns each into lines that are compared whole.
// Fixtures leave fields out on purpose, because an absent value often gives a different line from
// a zero or an empty one. The locale is passed in explicitly, so the expectations do not depend on
// the machine that runs them.
const QLocale english(QLocale::English, QLocale::UnitedStates);
// Groups thousands with a dot where English uses a comma, which shows whether a number went
// through the locale passed in.
const QLocale german(QLocale::German, QLocale::Germany);
// A fixed zone keeps the formatted refresh time the same on every machine.
const QTimeZone utc = QTimeZone::utc();

// Calls value() without a check, so a fixture must be one that fromJson accepts.
KnowledgeConfluenceResult result(const char* json) {
    return KnowledgeConfluenceResult::fromJson(jsonObject(json)).value();
}

QStringList lines(const char* json, const QLocale& locale = english) {
    return Text::resultLines(result(json), QStringLiteral("docs"), locale);
}

// Starts with a space because it is appended directly to the counted pages, as in "1 listed page
// not read yet."
const QString continueTail = QStringLiteral(
    " not read yet. What was finished is kept and unchanged pages are not read again: Continue reads the "
    "rest.");
// Starts with the full stop that ends the failure text before it; pages and attachments that could
// not be read share this ending.
const QString staleTail = QStringLiteral(". An earlier copy, if there is one, is kept and marked stale.");

TEST(KnowledgeConfluenceText, HeadlineByOutcome) {
    struct Case {
        const char* json;
        const char* headline;
    };
    // A missing pages object reads "nothing read", while a present one always spells out added,
    // changed, unchanged and removed, even at zero; failed, not reached and empty pages appear
    // here only when the fixture gives them. A stopped run has three endings, chosen by isNew and
    // installed. Outcomes match by exact case: "Failed" gets the same headline as "finished".
    const Case cases[] = {
        {R"({"outcome":"finished"})", "docs now has pages: nothing read; 0 sections in all."},
        {R"({"outcome":"done","sections":1,"pages":{"added":2,"unchanged":5,"failed":1,"notRead":3}})",
         "docs now has pages: 2 added, 0 changed, 5 unchanged, 0 removed, 1 could not be read, 3 not "
         "reached; "
         "1 section in all."},
        {R"({"outcome":"partial","sections":1,"pages":{"empty":2}})",
         "docs is partly done: 0 added, 0 changed, 0 unchanged, 0 removed, 2 with no text, 1 section in all. "
         "What is missing is listed below."},
        {R"({"outcome":"failed","error":"The wiki refused the sign-in."})",
         "docs was not changed by this run: The wiki refused the sign-in."},
        {R"({"outcome":"failed"})", "docs was not changed by this run: no page could be read."},
        {R"({"outcome":"stopped","isNew":true})", "Stopped before any page was kept. docs was not created."},
        {R"({"outcome":"stopped","installed":false})",
         "Stopped before any page was kept. docs is unchanged."},
        {R"({"outcome":"stopped","installed":true,"pages":{"added":4}})",
         "Stopped. docs keeps the pages that were finished (4 added, 0 changed, 0 unchanged, 0 removed); "
         "each page "
         "is added whole or not at all, and nothing was removed. Continue reads the rest: unchanged pages "
         "are "
         "skipped."},
        {R"({"outcome":"Failed"})", "docs now has pages: nothing read; 0 sections in all."},
    };
    // Comparing with a list of one also proves that these fixtures add no line after the headline.
    for (const Case& c : cases)
        EXPECT_EQ(lines(c.json), QStringList{QString::fromUtf8(c.headline)}) << c.json;
    // Only the digits follow the locale: 1234 becomes 1.234 and 12345 becomes 12.345, while the
    // sentence stays English.
    EXPECT_EQ(lines(R"({"outcome":"done","sections":12345,"pages":{"added":1234}})", german).first(),
              "docs now has pages: 1.234 added, 0 changed, 0 unchanged, 0 removed; 12.345 sections in all.");
}

TEST(KnowledgeConfluenceText, EverySectionInOrder) {
    // Some values are derived. The unread types sum to 2 + 2 + 5 = 9 and are listed by falling
    // count, with the tie between exe and zip settled by name. The share 0.125 is 12.5 percent and
    // prints as 13%, and the absent hitAt5 prints as 0%. The page with an empty title is named by
    // its id, 77, and the space whose state is "done" gets no line.
    const QStringList report = lines(R"({"outcome":"partial","sections":40,"pages":{"added":3},
        "attachments":{"counts":{"added":2,"failed":1},"listed":1200,"pagesChecked":1,
            "typesNotRead":{"zip":2,"exe":2,"mp4":5},"coveredPages":["a","b"],
            "failed":[{"title":"diagram.pdf","reason":"too large"}],"notRead":[{"title":"big.docx"}],
            "empty":[{"title":"blank.txt"}]},
        "unindexed":{"sections":1,"pages":1,"items":[{"page":"Home","headingPath":"Intro","reason":"too long"}]},
        "spaces":[{"key":"OPS","name":"Operations","state":"inaccessible","reason":"no permission","status":403},
                  {"key":"DEV","state":"incomplete","status":500},{"state":"incomplete"},{"key":"OK","state":"done"}],
        "failedPages":[{"title":"Broken","url":"https://w.example/1","evidence":"HTTP 500"}],
        "notRead":[{"title":"","id":"77","url":"https://w.example/77","reason":"rate limited","retryAfterSeconds":30}],
        "removedPages":[{"page":"Old page"}],"emptyPages":[{}],
        "limitsReached":[{"limit":"maxPages","value":1000}],
        "stillNotRead":{"pages":12,"attachmentPages":1,"listingCutByLimit":true},
        "warnings":["The wiki is slow."],"secretError":"The keyring is locked.",
        "selfCheck":{"count":1,"hitAt1":0.125}})");
    // The report groups by what happened, not by the fixture's nesting: attachments that failed,
    // were not read or had no text each follow the pages with the same fate, although they sit
    // inside the attachments object. An HTTP status is shown only beside a reason, so OPS shows
    // 403 while DEV, which has a status and no reason, shows none.
    EXPECT_EQ(
        report,
        (QStringList{
            "docs is partly done: 3 added, 0 changed, 0 unchanged, 0 removed, 40 sections in all. What is "
            "missing is listed below.",
            "Attachments (Word, PDF, Markdown, text and HTML files are read): 2 added, 0 changed, 0 "
            "unchanged, 0 removed, 1 could not be read; 1,200 listed on 1 page.",
            "Attachments not read (9, a type the document importer does not read): 5 mp4, 2 exe, 2 zip",
            "2 pages with no text of their own, whose content is in their attachments.",
            "Not searchable: 1 section in 1 page, stored in full",
            "  Intro (Home)",
            "    too long",
            "Operations: inaccessible; no permission (HTTP 403)",
            "DEV: incomplete",
            "A space: incomplete",
            "Could not read Broken https://w.example/1 (HTTP 500)" + staleTail,
            "Could not read attachment diagram.pdf (too large)" + staleTail,
            "Not read: 77 https://w.example/77 (rate limited); asked to wait 30 s",
            "Not read attachment: big.docx",
            "Removed Old page",
            "No text: a page",
            "No text in attachment: blank.txt",
            "Limit reached: the page limit (1,000)",
            "12 listed pages and the attachments of 1 page" + continueTail,
            "The listing stopped at the page limit, so pages beyond it were never listed or read, and "
            "Continue lists the same first pages again. To read more, add the source again with a larger "
            "Pages limit.",
            "Note: The wiki is slow.",
            "The sign-in was not kept by the engine: The keyring is locked..",
            "Retrieval check: right section first for 13%, in the top 5 for 0% (1 question made from the "
            "headings).",
        }));
}

TEST(KnowledgeConfluenceText, SectionsThatDependOnAPresentValue) {
    struct Case {
        const char* json;
        QStringList after;  // the lines after the headline
    };
    // Presence decides here, not size. Without counts the attachment summary is left out even
    // though listed is 3, yet an empty counts object yields a summary of zeros. A self-check
    // without a count of questions gives no line, however good its shares; with one, 0.875 is 87.5
    // percent and prints as 88%. Zero pages left to read add no "not read yet" line, but a listing
    // that was cut still adds its own.
    const Case cases[] = {
        {R"({"outcome":"done","attachments":{"failed":[{"title":"a.pdf"}],"listed":3}})",
         {"Could not read attachment a.pdf" + staleTail}},
        {R"({"outcome":"done","attachments":{"counts":{},"typesNotRead":{},"coveredPages":[]}})",
         {"Attachments (Word, PDF, Markdown, text and HTML files are read): 0 added, 0 changed, 0 unchanged, "
          "0 "
          "removed."}},
        {R"({"outcome":"done","selfCheck":{"hitAt1":1,"hitAt5":1}})", {}},
        {R"({"outcome":"done","selfCheck":{"count":2,"hitAt5":0.875}})",
         {"Retrieval check: right section first for 0%, in the top 5 for 88% (2 questions made from the "
          "headings)."}},
        {R"({"outcome":"done","stillNotRead":{"pages":0,"attachmentPages":0,"listingCutByLimit":true}})",
         {"The listing stopped at the page limit, so pages beyond it were never listed or read, and Continue "
          "lists "
          "the same first pages again. To read more, add the source again with a larger Pages limit."}},
        {R"({"outcome":"done","stillNotRead":{"attachmentPages":2}})",
         {"the attachments of 2 pages" + continueTail}},
        {R"({"outcome":"done","spaces":[{"key":"K","state":"inaccessible","status":403}]})",
         {"K: inaccessible"}},
        {R"({"outcome":"done","secretError":"no keyring"})",
         {"The sign-in was not kept by the engine: no keyring."}},
    };
    // mid(1) drops the headline, which has its own test; an empty expected list therefore means
    // that the section printed nothing.
    for (const Case& c : cases) EXPECT_EQ(lines(c.json).mid(1), c.after) << c.json;
}

TEST(KnowledgeConfluenceText, NotReadYet) {
    // The first two values are the listed pages and the pages whose attachments are still to be
    // read. A part that is zero or unset vanishes along with its "and", and each number picks its
    // own singular or plural.
    EXPECT_EQ(Text::notReadYet({12, 1, false}, english),
              "12 listed pages and the attachments of 1 page" + continueTail);
    EXPECT_EQ(Text::notReadYet({1, 0, {}}, english), "1 listed page" + continueTail);
    EXPECT_EQ(Text::notReadYet({1234, {}, {}}, german), "1.234 listed pages" + continueTail);
}

// Passing an empty optional gives a source that has no Confluence record of its own.
KnowledgeSource sourceWith(const std::optional<KnowledgeConfluenceInfo>& info) {
    KnowledgeSource source;
    source.name = QStringLiteral("wiki");
    source.kind = QStringLiteral("confluence");
    source.confluence = info;
    return source;
}

// Returns the optional undecoded further, because detailLines takes an optional record and absence
// is one of the cases under test.
std::optional<KnowledgeConfluenceInfo> info(const char* json) {
    return KnowledgeConfluenceInfo::fromJson(jsonObject(json));
}

TEST(KnowledgeConfluenceText, DetailWithEveryLineInOrder) {
    const QString finished = QStringLiteral("2025-03-05T14:14:00Z");
    // Entries lacking their key or id are dropped: the space named "no key" and the root titled
    // "no id" never reach the output. A numeric id is accepted and printed as 42, but the numeric
    // title 7 is treated as no title. A title that is present but empty still prints its brackets.
    // The second limit has no value, so its line carries no number.
    const auto full = info(R"({"baseUrl":"https://wiki.example/confluence","host":"wiki.example",
        "spaces":[{"key":"OPS","name":"Operations"},{"name":"no key"},{"key":"DEV"}],
        "roots":[{"id":42,"title":7},{"title":"no id"},{"id":"9","title":"Runbooks"},{"id":"10","title":""}],
        "auth":{"method":"password","user":"ann"},
        "pages":{"states":{"indexed":1200,"failed":3}},
        "lastRefresh":{"outcome":"partial","finishedAt":"2025-03-05T14:14:00Z","stillNotRead":{"pages":4},
            "limitsReached":[{"limit":"maxPages","value":500},{"limit":"maxSeconds"}]},
        "stale":[{"page":"p1","result":"failed","reason":"HTTP 500"},{},{"title":"Runbook","page":"p2","result":"gone"}],
        "error":"The wiki answered 401."})");
    // The source holds no record, so every line comes from the status record. The refresh time is
    // built with KnowledgeText::lastImport, so this test pins where the time appears and leaves
    // its format to that function. The host is in the fixture but gets no line. A stale entry is
    // named by its title, then by its page, then as "a page".
    EXPECT_EQ(Text::detailLines(sourceWith({}), full, english, utc),
              (QStringList{
                  "Wiki: https://wiki.example/confluence",
                  "Spaces: OPS, DEV",
                  "Page trees: page 42, page 9 (Runbooks), page 10 ()",
                  "Sign-in: user name and password (ann), kept in the keyring",
                  "Last refresh: partial, " + KnowledgeText::lastImport(finished, english, utc),
                  "Pages: 3 failed, 1,200 indexed",
                  "Last refresh: Limit reached: the page limit (500)",
                  "Last refresh: Limit reached: the time limit",
                  "4 listed pages" + continueTail,
                  "Not refreshed: p1 (failed, HTTP 500)",
                  "Not refreshed: a page (unknown)",
                  "Not refreshed: Runbook (gone)",
                  "Confluence state: The wiki answered 401.",
              }));
}

TEST(KnowledgeConfluenceText, DetailLinesFromWhatIsPresent) {
    struct Case {
        std::optional<KnowledgeConfluenceInfo> sourceRecord;
        std::optional<KnowledgeConfluenceInfo> statusRecord;
        QStringList expected;
    };
    // An address that is present but empty still prints its line, while a missing one prints none.
    // The sign-in line needs a method: a user alone gives nothing, and "Password" with a capital
    // counts as a token because the match is exact. An empty lastRefresh reads "unknown, never",
    // and a time that cannot be parsed, such as "soon", is shown as it stands. Zero pages left to
    // read add no line.
    const Case cases[] = {
        {{}, {}, {}},
        {info("{}"), {}, {}},
        {info(R"({"baseUrl":""})"), {}, {"Wiki: "}},
        // The status's record wins whole, even when it holds less.
        {info(R"({"baseUrl":"https://a.example","error":"x"})"), info(R"({"host":"b.example"})"), {}},
        {info(R"({"auth":{"method":"token"}})"), {}, {"Sign-in: personal access token, kept in the keyring"}},
        {info(R"({"auth":{"method":"Password","user":"bo"}})"),
         {},
         {"Sign-in: personal access token (bo), kept in the keyring"}},
        {info(R"({"auth":{"user":"bo"},"pages":{"states":{}}})"), {}, {}},
        {info(R"({"lastRefresh":{}})"), {}, {"Last refresh: unknown, never"}},
        {info(R"({"lastRefresh":{"finishedAt":"soon","stillNotRead":{"pages":0}}})"),
         {},
         {"Last refresh: unknown, soon"}},
        {{}, info(R"({"pages":{"states":{"stale":1234}}})"), {"Pages: 1,234 stale"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::detailLines(sourceWith(c.sourceRecord), c.statusRecord, english, utc), c.expected);
    }
}

KnowledgeConfluenceTest testReply(const char* json) {
    return KnowledgeConfluenceTest::fromJson(jsonObject(json)).value();
}

TEST(KnowledgeConfluenceText, TestLines) {
    // An empty reply falls back to "the wiki" and a token, and the line that introduces the spaces
    // stays even when none follow.
    EXPECT_EQ(Text::testLines(testReply("{}"), english),
              (QStringList{"Signed in to the wiki with a personal access token.", "0 spaces visible:"}));
    // Ordinary values are left out: type "global" and status "current" print nothing, whereas
    // "Global" with a capital is shown. Space B has no name, so the two separators around the
    // empty name make four spaces. A chosen space or root without a visible flag counts as not
    // visible. Its reason falls back to "not visible", and here the HTTP status is added even
    // without a reason, unlike the space lines of a run's report.
    EXPECT_EQ(
        Text::testLines(
            testReply(R"({"url":"http://wiki.lan","method":"password","insecure":true,"listingComplete":false,
        "spaces":[{"key":"A","name":"Alpha","type":"global","status":"current"},{"key":"B","type":"Global","status":"archived"},
                  {"key":"C","name":"Gamma","type":"personal"}],
        "chosen":[{"key":"A","name":"Alpha","visible":true},{"key":"C","visible":true},{"key":"X","status":403},
                  {"key":"Y","reason":"no such space"}],
        "chosenRoots":[{"id":42,"title":"Root","visible":true},{"id":"43"},{"id":"44","reason":"deleted","status":404}],
        "limitsReached":[{"limit":"maxRequests","value":2000}]})"),
            english),
        (QStringList{
            "Signed in to http://wiki.lan with a user name and password.",
            "Warning: this address is http://, so the sign-in and the pages cross the network unencrypted.",
            "3 spaces visible; the listing is incomplete (a limit was reached):",
            "  A  Alpha",
            "  B    (Global)  (archived)",
            "  C  Gamma  (personal)",
            "  Visible  A (Alpha)",
            "  Visible  C",
            "  NOT visible  X: not visible (HTTP 403)",
            "  NOT visible  Y: no such space",
            "  Visible  page 42 (Root)",
            "  NOT visible  page 43: not visible",
            "  NOT visible  page 44: deleted (HTTP 404)",
            "Limit reached: the request limit (2,000)",
        }));
    // An explicit listingComplete of true reads the same as leaving it out; only false adds the
    // remark about an incomplete listing.
    EXPECT_EQ(
        Text::testLines(testReply(R"({"method":"Password","spaces":[{"key":"A"}],"listingComplete":true})"),
                        english),
        (QStringList{"Signed in to the wiki with a personal access token.", "1 space visible:", "  A  "}));
    // Built directly instead of from JSON, since 1234 spaces are needed to reach a thousands
    // separator.
    KnowledgeConfluenceTest many;
    many.spaces =
        QList<KnowledgeConfluenceSpace>(1234, KnowledgeConfluenceSpace{QStringLiteral("K"), {}, {}, {}});
    // Index 1 is the line with the number of spaces, because the sign-in line comes first and no
    // warning about an insecure address stands between them.
    EXPECT_EQ(Text::testLines(many, english).at(1), "1,234 spaces visible:");
    EXPECT_EQ(Text::testLines(many, german).at(1), "1.234 spaces visible:");
}

TEST(KnowledgeConfluenceText, CountLines) {
    const QString head = QStringLiteral("Counted by the wiki's search (read-only: nothing is downloaded).");
    const QString onlyRead = QStringLiteral(
        "  Only Word, PDF, Markdown, text and HTML attachments are read; the import counts the others by "
        "type.");
    // Added to every tree line whether or not its page count is known, since attachments under a
    // tree are not counted in advance.
    const QString treeTail = QStringLiteral(
        "; attachments are counted during the import (the wiki cannot count them under a page).");
    const auto count = [](const char* json) {
        return KnowledgeConfluenceCount::fromJson(jsonObject(json)).value();
    };
    // With nothing counted, the opening line and the note on attachment types still appear.
    EXPECT_EQ(Text::countLines(count("{}"), english), (QStringList{head, onlyRead}));
    // Zero and absent differ: space A's 0 attachments print as a count, while space C, with
    // neither number, says that the wiki did not tell. "Including the root" appears only with a
    // known count, as for page 7. A tree without a title keeps just its bracketed page id. Reached
    // limits come last, after the note on attachment types.
    EXPECT_EQ(Text::countLines(count(R"({"spaces":[{"key":"A","name":"Alpha","pages":1,"attachments":0},
        {"key":"B","pages":12345,"attachments":1},{"key":"C"}],
        "trees":[{"id":42},{"id":"7","title":"Runbooks","space":"OPS","pages":1}],
        "limitsReached":[{"limit":"maxSeconds","value":60}]})"),
                               english),
              (QStringList{
                  head,
                  "  Space A (Alpha): 1 page, 0 attachments of every type",
                  "  Space B: 12,345 pages, 1 attachment of every type",
                  "  Space C: the wiki did not say how many pages, the wiki did not say how many attachments",
                  "  Tree under (page 42): the wiki did not say how many pages" + treeTail,
                  "  Tree under Runbooks (page 7, space OPS): 1 page including the root" + treeTail,
                  onlyRead,
                  "Limit reached: the time limit (60)",
              }));
}

}  // namespace
}  // namespace knowledge_confluence_text_test
}  // namespace quenmar
