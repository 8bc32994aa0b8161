// The records of the engine's Confluence answers: the run result, the source details, the test and count
// replies and the progress lines, each read by its own regime.

#include "app/knowledge/core/KnowledgeConfluenceInfo.h"
#include "app/knowledge/core/KnowledgeConfluenceLines.h"
#include "app/knowledge/core/KnowledgeConfluenceReplies.h"
#include "app/knowledge/core/KnowledgeConfluenceResult.h"

#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace quenmar {
namespace knowledge_confluence_records_test {
namespace {

using test::jsonObject;
using Result = KnowledgeConfluenceResult;
using Item = KnowledgeConfluenceItem;
using Info = KnowledgeConfluenceInfo;

// Reads a JSON object literal into a record and keeps the optional, so a test can tell a refused
// object apart from a record full of defaults. Input that is no object goes straight to fromJson
// in the tests instead, because this helper builds an object first.
template <class T>
std::optional<T> decoded(const char* json) {
    return T::fromJson(jsonObject(json));
}

// An item with only the given member.
Item item(std::optional<QString> Item::*member, const char* value) {
    Item made;
    // The member pointer picks the field to fill, so one helper serves title, id, page and url.
    // The other fields keep their defaults, so comparing whole items also notices a value that
    // landed in a neighbouring field.
    made.*member = QString::fromUtf8(value);
    return made;
}

// A record from an object holding only the fixture's members (and what a record needs besides).
Result result(const QString& members) {
    const std::optional<Result> record =
        Result::fromJson(jsonObject(("{\"outcome\":\"done\"" + members + "}").toUtf8().constData()));
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // record. The failure is noted here, and the default record below lets the remaining rows
    // still run.
    EXPECT_TRUE(record) << members.toStdString();
    return record.value_or(Result{});
}

// The outcome is the one member a result cannot do without. It has to be text, but which text does
// not matter: "anything" is taken as readily as "done".
TEST(KnowledgeConfluenceResult, DecodesOnlyAnObjectWithATextOutcome) {
    // The outcome is a number, null, missing, and spelled with a capital letter. The last row
    // shows that keys are matched by exact case.
    for (const char* json :
         {R"({"outcome":3})", R"({"outcome":null})", R"({"pages":{}})", R"({"Outcome":"done"})"}) {
        EXPECT_FALSE(decoded<Result>(json)) << json;
    }
    EXPECT_FALSE(Result::fromJson(QJsonValue(QStringLiteral("done"))));
    EXPECT_FALSE(Result::fromJson(QJsonArray{}));
    Result minimal;
    minimal.outcome = QStringLiteral("anything");
    // Keys the record does not know are passed over, so the object equals one with the outcome
    // alone. An empty optional never equals a record, so a refusal would fail here too.
    EXPECT_EQ(decoded<Result>(R"({"outcome":"anything","type":"result","unknown":[1]})"), minimal);
}

// Uses a different number for each of the seven page counters and a different letter for each page
// list, so two keys swapped in the decoder cannot cancel each other out.
TEST(KnowledgeConfluenceResult, EveryKeyReachesItsField) {
    const auto record = decoded<Result>(R"({"imported":"2 pages","outcome":"partial","installed":true,
        "isNew":false,"pages":{"added":1,"changed":2,"unchanged":3,"removed":4,"failed":5,"empty":6,"notRead":7},
        "spaces":[{"key":"OPS","name":"Ops","state":"incomplete","pages":9,"reason":"limit","status":200}],
        "failedPages":[{"title":"F"}],"notRead":[{"id":"N"}],"removedPages":[{"page":"R"}],"emptyPages":[{"url":"E"}],
        "attachments":{"counts":{"added":1},"listed":2,"pagesChecked":3,"pagesNotChecked":4,"typesNotRead":{"zip":5},
            "failed":[{"title":"AF"}],"empty":[{"title":"AE"}],"notRead":[{"title":"AN"}],"coveredPages":["p1"]},
        "stillNotRead":{"pages":8,"attachmentPages":1,"listingCutByLimit":true},"sections":40,"seconds":2.5,
        "limitsReached":[{"limit":"maxPages","value":100}],"warnings":["w"],"secretStored":false,
        "secretError":"locked","selfCheck":{"count":3,"hitAt1":0.5},"unindexed":{"sections":1},"error":"e"})");
    ASSERT_TRUE(record);
    Result expected;
    expected.imported = QStringLiteral("2 pages");
    expected.outcome = QStringLiteral("partial");
    expected.installed = true;
    expected.isNew = false;
    // The initialiser is positional and follows the order added, changed, unchanged, removed,
    // failed, empty, notRead. Reordering the fields of Counts would silently change what this line
    // expects.
    expected.pages = Result::Counts{1, 2, 3, 4, 5, 6, 7};
    expected.spaces = {{"OPS", "Ops", "incomplete", 9, "limit", 200}};
    expected.failedPages = {item(&Item::title, "F")};
    expected.notRead = {item(&Item::id, "N")};
    expected.removedPages = {item(&Item::page, "R")};
    expected.emptyPages = {item(&Item::url, "E")};
    // The fixture gives only "added" for the attachments. The six counters it leaves out are
    // expected as 0, not as absent, as soon as the counts object itself is there.
    expected.attachments = Result::Attachments{Result::Counts{1, 0, 0, 0, 0, 0, 0},
                                               2,
                                               3,
                                               4,
                                               QMap<QString, qint64>{{"zip", 5}},
                                               QList<Item>{item(&Item::title, "AF")},
                                               QList<Item>{item(&Item::title, "AE")},
                                               QList<Item>{item(&Item::title, "AN")},
                                               QStringList{"p1"}};
    expected.stillNotRead = Result::StillNotRead{8, 1, true};
    expected.sections = 40;
    expected.seconds = 2.5;
    expected.limitsReached = {{QStringLiteral("maxPages"), 100}};
    expected.warnings = {QStringLiteral("w")};
    expected.secretStored = false;
    expected.secretError = QStringLiteral("locked");
    // Only count and hitAt1 are in the fixture; the other three positions must stay absent rather
    // than turn into zero.
    expected.selfCheck = KnowledgeSelfCheck{std::nullopt, 3, 0.5, std::nullopt, std::nullopt};
    KnowledgeUnindexed unindexed;
    unindexed.sections = 1;
    expected.unindexed = unindexed;
    expected.error = QStringLiteral("e");
    EXPECT_EQ(*record, expected);
}

// Pins how far the damage of one unreadable value spreads. The record itself survives in each row;
// what is lost is a single value, a whole list or a whole nested object, depending on the member.
TEST(KnowledgeConfluenceResult, AMemberThatCannotBeReadTakesItsDefaultAlone) {
    struct Case {
        QString members;
        std::function<bool(const Result&)> holds;
    };
    // Counters fail one by one: "added":"3" gives 0 while "changed":2 stays. Lists fail as a
    // whole: one null among failedPages, or a status of "403" as text in the second space, empties
    // the list. In stillNotRead a bad flag discards the readable pages count as well. For
    // sections, 9223372036854775808 is one more than a signed 64-bit integer can hold, so it is
    // left absent rather than wrapped or clamped.
    const Case cases[] = {
        {R"(,"pages":{"added":"3","changed":2})",
         [](const Result& r) { return r.pages == Result::Counts{0, 2, 0, 0, 0, 0, 0}; }},
        {R"(,"pages":5,"installed":true)", [](const Result& r) { return !r.pages && r.installed == true; }},
        {R"(,"failedPages":[{"title":"a"},null])", [](const Result& r) { return r.failedPages.isEmpty(); }},
        {R"(,"failedPages":[{}])",
         [](const Result& r) {
             // An empty object is still a readable item, unlike null, so the list keeps it and its
             // label falls back to "a page".
             return r.failedPages == QList<Item>{Item{}} && r.failedPages[0].label() == "a page";
         }},
        {R"(,"spaces":[{"key":"A"},{"key":"B","status":"403"}])",
         [](const Result& r) { return r.spaces.isEmpty(); }},
        {R"(,"stillNotRead":{"pages":5,"listingCutByLimit":"yes"})",
         [](const Result& r) { return !r.stillNotRead; }},
        {R"(,"attachments":{"failed":3,"listed":4})",
         [](const Result& r) {
             // The lists inside attachments are optional, so an unreadable one is absent and not
             // merely empty. Its neighbour "listed" is still read.
             return r.attachments && !r.attachments->failed && r.attachments->listed == 4;
         }},
        {R"(,"attachments":{"typesNotRead":{"zip":"2","exe":1},"notRead":[{"title":"x"}]})",
         [](const Result& r) {
             // The map of unread types is kept whole or not at all: "zip":"2" also takes the valid
             // "exe":1 with it. The damage stops at the map, and notRead beside it keeps its one
             // entry.
             return r.attachments && !r.attachments->typesNotRead && r.attachments->notRead &&
                    r.attachments->notRead->size() == 1;
         }},
        {R"(,"attachments":"all")", [](const Result& r) { return !r.attachments; }},
        {R"(,"seconds":12)", [](const Result& r) { return r.seconds == 12.0; }},
        {R"(,"warnings":["a",1,"b"])", [](const Result& r) { return r.warnings.isEmpty(); }},
        // A whole number written with a fraction counts as an integer; a true fraction does not.
        {R"(,"sections":3.0)", [](const Result& r) { return r.sections == 3; }},
        {R"(,"sections":2.5)", [](const Result& r) { return !r.sections; }},
        {R"(,"sections":9223372036854775808)", [](const Result& r) { return !r.sections; }},
        {R"(,"installed":"true","isNew":1)", [](const Result& r) { return !r.installed && !r.isNew; }},
        {R"(,"selfCheck":{"count":"1"})", [](const Result& r) { return !r.selfCheck; }},
        {R"(,"unindexed":3,"limitsReached":[{"limit":1}])",
         [](const Result& r) {
             // A limit whose name is a number stays in the list under the stand-by name "a limit"
             // with no value. The next row differs: an element that is no object at all empties
             // the list.
             return !r.unindexed && r.limitsReached == QList<KnowledgeWebsiteLimitReached>{{"a limit", {}}};
         }},
        {R"(,"limitsReached":[3],"error":7,"secretError":null)",
         [](const Result& r) { return r.limitsReached.isEmpty() && !r.error && !r.secretError; }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds(result(c.members))) << c.members.toStdString();
}

// Ids and pages may arrive as text or as whole numbers and are held as text either way, while a
// title must be text. The label is built from whichever of them could be read.
TEST(KnowledgeConfluenceItem, IdentifiersTakeTextOrWholeNumbersAndMakeTheLabel) {
    struct Case {
        const char* json;
        std::optional<QString> id;
        QString label;
    };
    // A usable title wins over the id, as in the "Release notes" row, and an empty title is
    // skipped in favour of the page "p9". An empty id is not skipped: it is kept and gives an
    // empty label, not "a page". The fraction 2.5 and the value true are no identifiers and leave
    // the id absent.
    const Case cases[] = {
        {R"({"id":42})", "42", "42"},
        {R"({"id":-7})", "-7", "-7"},
        {R"({"id":2.5})", std::nullopt, "a page"},
        {R"({"id":true,"page":12})", std::nullopt, "12"},
        {R"({"title":"","page":"p9"})", std::nullopt, "p9"},
        {R"({"id":""})", "", ""},
        {R"({"title":"Release notes","id":"1"})", "1", "Release notes"},
        {R"({"title":3})", std::nullopt, "a page"},
    };
    for (const Case& c : cases) {
        const std::optional<Item> item = decoded<Item>(c.json);
        ASSERT_TRUE(item) << c.json;
        EXPECT_EQ(item->id, c.id) << c.json;
        EXPECT_EQ(item->label(), c.label) << c.json;
    }
    // A wait given as the text "30" is not converted to a number. It is left absent, and the item
    // around it still decodes.
    const std::optional<Item> unreadableWait = decoded<Item>(R"({"retryAfterSeconds":"30"})");
    ASSERT_TRUE(unreadableWait);
    EXPECT_FALSE(unreadableWait->retryAfterSeconds);
    EXPECT_FALSE(Item::fromJson(QJsonValue(3)));
}

TEST(KnowledgeConfluenceInfo, EveryKeyReachesItsField) {
    const auto info = decoded<Info>(R"({"baseUrl":"https://wiki.example/confluence","host":"wiki.example",
        "spaces":[{"key":"OPS","name":"Ops"}],"roots":[{"id":"12","title":"Runbooks","space":"OPS"}],
        "auth":{"method":"password","user":"ann"},"allowHttp":false,
        "pages":{"states":{"indexed":3},"textOnlyInAttachments":1},
        "stale":[{"page":"p","title":"t","result":"r","reason":"why","kind":"page"}],
        "lastRefresh":{"outcome":"finished","finishedAt":"2025-03-05T14:14:00Z","stillNotRead":{"pages":2},
            "limitsReached":[{"limit":"maxPages"}]},"error":"e"})");
    ASSERT_TRUE(info);
    // These initialisers are positional at each level, so they depend on the declaration order of
    // Info and its nested types. Empty braces mark values that the fixture leaves out, such as the
    // second and third members of StillNotRead.
    const Info expected{"https://wiki.example/confluence",
                        "wiki.example",
                        QList<Info::SpaceRef>{{"OPS", "Ops"}},
                        QList<Info::RootRef>{{"12", "Runbooks", "OPS"}},
                        Info::Auth{"password", "ann"},
                        false,
                        Info::Pages{QMap<QString, qint64>{{"indexed", 3}}, 1},
                        QList<Info::Stale>{{"p", "t", "r", "why", "page"}},
                        Info::LastRefresh{"finished", "2025-03-05T14:14:00Z", Result::StillNotRead{2, {}, {}},
                                          QList<KnowledgeWebsiteLimitReached>{{"maxPages", {}}}},
                        "e"};
    EXPECT_EQ(*info, expected);
    EXPECT_TRUE(info->signsInWithPassword());
    // Unlike a result, an info has no required member, so an empty object is a valid record with
    // nothing set.
    EXPECT_EQ(decoded<Info>("{}"), Info{});
    // Guards the comparisons above against passing for the wrong reason: if baseUrl were dropped
    // while decoding, or both objects were refused, the two sides would be equal and this would
    // fail.
    EXPECT_NE(decoded<Info>(R"({"baseUrl":"https://a.example"})"),
              decoded<Info>(R"({"baseUrl":"https://b.example"})"));
    EXPECT_FALSE(Info::fromJson(QJsonValue(QStringLiteral("x"))));
    EXPECT_FALSE(Info::fromJson(QJsonArray{}));
}

// The info answer has its own rules on how far a bad value reaches, and they differ between its
// members, so a change to one nested reader should be checked against the rows for that member.
TEST(KnowledgeConfluenceInfo, AMemberThatCannotBeReadIsLeftAbsentAlone) {
    struct Case {
        const char* json;
        std::function<bool(const Info&)> holds;
    };
    // One space with a numeric key makes the whole list absent, yet an entry with only a name is
    // accepted and both entries stay. The objects auth and pages are all or nothing: "user":3
    // loses the readable method, and "indexed":1.5 loses all of pages.
    const Case cases[] = {
        {R"({"baseUrl":3,"host":"h"})", [](const Info& i) { return !i.baseUrl && i.host == "h"; }},
        {R"({"spaces":[{"key":"A"},{"key":3}]})", [](const Info& i) { return !i.spaces; }},
        {R"({"spaces":[{"key":"A"},{"name":"only a name"}]})",
         [](const Info& i) { return i.spaces && i.spaces->size() == 2; }},
        {R"({"roots":[{"id":42,"title":5}]})",
         [](const Info& i) {
             // A root is more lenient than a space: the number 42 becomes the text "42", and an
             // unreadable title is just left out without costing the entry or the list.
             return i.roots == QList<Info::RootRef>{{"42", {}, {}}};
         }},
        {R"({"roots":[{"id":"1"},3]})", [](const Info& i) { return !i.roots; }},
        {R"({"auth":{"method":"token","user":3}})", [](const Info& i) { return !i.auth; }},
        {R"({"pages":{"states":{"indexed":1.5}}})", [](const Info& i) { return !i.pages; }},
        {R"({"pages":{"states":{"indexed":1},"textOnlyInAttachments":"2"}})",
         [](const Info& i) { return !i.pages; }},
        {R"({"stale":[{"page":"p"},{"title":3}]})", [](const Info& i) { return !i.stale; }},
        {R"({"lastRefresh":[],"allowHttp":"yes"})",
         [](const Info& i) { return !i.lastRefresh && !i.allowHttp; }},
        {R"({"lastRefresh":{"outcome":"ok","finishedAt":5,"stillNotRead":{"pages":"2"},"limitsReached":[1]}})",
         [](const Info& i) {
             // Here each member fails alone. The unreadable time, the stillNotRead object and the
             // limits list fall back to their defaults, while the outcome "ok" is kept.
             return i.lastRefresh == Info::LastRefresh{"ok", {}, {}, {}};
         }},
    };
    for (const Case& c : cases) {
        const std::optional<Info> info = decoded<Info>(c.json);
        ASSERT_TRUE(info) << c.json;
        EXPECT_TRUE(c.holds(*info)) << c.json;
    }
}

// In a test reply the flag of a chosen space or root is a plain yes or no, so whatever is not a
// JSON true has to read as not visible.
TEST(KnowledgeConfluenceReply, TestRepliesReadMemberByMember) {
    using Test = KnowledgeConfluenceTest;
    const auto full =
        decoded<Test>(R"({"type":"test","url":"https://w.example","method":"password","insecure":true,
        "spaces":[{"key":"A","name":"Alpha","type":"global","status":"current"},{"key":"B","name":null}],
        "listingComplete":false,"chosen":[{"key":"A","name":"Alpha","visible":true},{"key":"C","reason":"gone","status":404}],
        "chosenRoots":[{"id":7,"title":"Root","space":"A","visible":true},{"id":"8","visible":"true","reason":"r","status":403}],
        "limitsReached":[{"limit":"maxPages","value":5}]})");
    ASSERT_TRUE(full);
    // The null name of space B reads as absent and does not spoil the list. Space C has no visible
    // flag and root "8" has it as the text "true"; both come out false. The numeric id 7 is held
    // as "7".
    EXPECT_EQ(*full, (Test{"https://w.example",
                           "password",
                           true,
                           {{"A", "Alpha", "global", "current"}, {"B", {}, {}, {}}},
                           false,
                           {{"A", "Alpha", true, {}, {}}, {"C", {}, false, "gone", 404}},
                           {{"7", "Root", "A", true, {}, {}}, {"8", {}, {}, false, "r", 403}},
                           {{"maxPages", 5}}}));
    EXPECT_EQ(decoded<Test>("{}"), Test{});

    struct Case {
        const char* json;
        std::function<bool(const Test&)> holds;
    };
    // A space or a chosen space without a key empties its list, which is stricter than in the info
    // record, where a name alone is enough. The url beside a lost list is still read.
    const Case cases[] = {
        {R"({"spaces":[{"key":"A"},{"key":"B","name":3}]})",
         [](const Test& t) { return t.spaces.isEmpty(); }},
        {R"({"spaces":[{"name":"no key"}],"url":"u"})",
         [](const Test& t) { return t.spaces.isEmpty() && t.url == "u"; }},
        {R"({"chosen":[{"key":"A","visible":true},{"visible":true}]})",
         [](const Test& t) { return t.chosen.isEmpty(); }},
        {R"({"chosen":[{"key":"A","visible":1},{"key":"B","visible":null},{"key":"C"},{"key":"D","visible":"true"}]})",
         [](const Test& t) {
             // The size is checked as well because none_of is also true for an empty list. A
             // wrongly typed flag must lower the entry to not visible, not remove it.
             return t.chosen.size() == 4 && std::none_of(t.chosen.begin(), t.chosen.end(),
                                                         [](const Test::Chosen& c) { return c.visible; });
         }},
        {R"({"chosenRoots":[{"title":"no id"},{"id":1.5}]})",
         [](const Test& t) {
             // A chosen root without a usable id is not dropped but carries the id "0", for a
             // missing id as well as for the fraction 1.5. Only an element that is no object, as
             // in the next row, empties the list.
             return t.chosenRoots.size() == 2 && t.chosenRoots[0].id == "0" && t.chosenRoots[1].id == "0";
         }},
        {R"({"chosenRoots":[{"id":"1"},2]})", [](const Test& t) { return t.chosenRoots.isEmpty(); }},
        {R"({"method":1,"insecure":"yes","listingComplete":0})",
         [](const Test& t) { return !t.method && !t.insecure && !t.listingComplete; }},
    };
    for (const Case& c : cases) {
        const std::optional<Test> test = decoded<Test>(c.json);
        ASSERT_TRUE(test) << c.json;
        EXPECT_TRUE(c.holds(*test)) << c.json;
    }
    EXPECT_FALSE(Test::fromJson(QJsonArray{}));
}

// Spaces and trees are read by different rules in a count reply: a bad page count costs the whole
// spaces list, but only that one value in a tree.
TEST(KnowledgeConfluenceReply, CountRepliesKeepWhatReadsWhole) {
    using Count = KnowledgeConfluenceCount;
    const auto full =
        decoded<Count>(R"({"type":"count","spaces":[{"key":"A","name":"Alpha","pages":12,"attachments":3}],
        "trees":[{"id":42,"title":"Root","space":"A","pages":5},{}],"limitsReached":[{"limit":"maxSeconds"}]})");
    ASSERT_TRUE(full);
    // The empty tree object stays in the list with the id "0" and nothing else set, in the same
    // way as a chosen root without an id.
    EXPECT_EQ(
        *full,
        (Count{{{"A", "Alpha", 12, 3}}, {{"42", "Root", "A", 5}, {"0", {}, {}, {}}}, {{"maxSeconds", {}}}}));
    // The same mistake, a page count given as text, is placed in both lists to show the
    // difference: spaces ends up empty, while tree "9" stays with its pages absent.
    const auto cut =
        decoded<Count>(R"({"spaces":[{"key":"A","pages":"12"}],"trees":[{"id":"9","pages":"x"}]})");
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->spaces.isEmpty());
    EXPECT_EQ(cut->trees, (QList<Count::Tree>{{"9", {}, {}, {}}}));
    // Lists of the wrong JSON type count as empty and do not make the reply unreadable.
    EXPECT_EQ(decoded<Count>(R"({"spaces":{},"trees":null})"), Count{});
    EXPECT_FALSE(Count::fromJson(QJsonValue(1)));
}

TEST(KnowledgeConfluenceLines, AnswersAreKeptAndConfluenceProgressIsGiven) {
    struct Step {
        const char* line;
        std::optional<QString> sentence;  // of the progress the line gives
        const char* last;                 // the kept answer after the line; empty for none
    };
    // The rows build on each other, since one reader takes them in turn, so moving or removing a
    // row changes the answers expected after it. The types result, count and test each replace the
    // kept answer. Progress lines, plain text, an array and the unknown type "preview" leave it
    // alone, and progress of the embedding stage gives no sentence either.
    const Step steps[] = {
        {"Quenmar: warming up", {}, ""},
        {R"({"type":"result","added":3})", {}, R"({"type":"result","added":3})"},
        {R"({"type":"progress","stage":"confluence","phase":"listing","done":2,"of":9})",
         "Listing pages, space or tree 2 of 9", R"({"type":"result","added":3})"},
        {R"({"type":"count"})", {}, R"({"type":"count"})"},
        {R"({"type":"progress","stage":"embedding","done":1,"of":2})", {}, R"({"type":"count"})"},
        // A type that is no text makes no answer; the line is then read as progress.
        {R"({"type":5,"stage":"confluence","done":1,"of":1})", "Reading pages: 1 of 1",
         R"({"type":"count"})"},
        {R"({"type":"preview"})", {}, R"({"type":"count"})"},
        {R"([{"type":"test"}])", {}, R"({"type":"count"})"},
        {R"({"type":"test", "spaces":[]})", {}, R"({"type":"test", "spaces":[]})"},
    };
    // A fixed locale keeps the expected texts independent of the settings of the machine that runs
    // the tests.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    KnowledgeConfluenceLines lines;
    for (const Step& step : steps) {
        const std::optional<KnowledgeConfluenceProgress> progress = lines.take(QString::fromUtf8(step.line));
        EXPECT_EQ(progress ? std::optional<QString>(progress->sentence(english)) : std::nullopt,
                  step.sentence)
            << step.line;
        // The kept answer is the line exactly as it arrived, not JSON written out again: the blank
        // after the comma in the last row would otherwise be lost.
        EXPECT_EQ(lines.last().value_or(QString()), QString::fromUtf8(step.last)) << step.line;
    }
}

TEST(KnowledgeConfluenceLines, ProgressSentences) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* line;
        std::optional<QString> sentence;
        // Only a reference is held, so the two locales must be declared before the table and
        // outlive it.
        const QLocale& locale;
    };
    // Numbers appear only if both done and of are readable; "done":3 alone or "done":"7" gives the
    // ellipsis. An unknown phase such as "copying" reads as pages, and the phase "done" hides its
    // counts behind "Finishing…". The self-check stage ignores the phase and, without counts, ends
    // at its colon. The locale sets the grouping, so 1234 is "1,234" in English and "1.234" in
    // German. Stage names match by exact case.
    const Case cases[] = {
        {R"({"stage":"confluence","phase":"listing"})", "Listing pages", english},
        {R"({"stage":"confluence","done":3})", "Reading pages: …", english},
        {R"({"stage":"confluence","done":"7","of":9})", "Reading pages: …", english},
        {R"({"stage":"confluence","current":7})", "Reading pages: …", english},
        {R"({"stage":"confluence","phase":"copying","done":3,"of":10,"current":"Release notes"})",
         "Reading pages: 3 of 10", english},
        {R"({"stage":"self-check","phase":"listing","done":1,"of":2})",
         "Checking how findable the headings are: 1 of 2", english},
        {R"({"stage":"self-check"})", "Checking how findable the headings are:", english},
        {R"({"stage":"confluence","phase":"done","done":5,"of":5})", "Finishing…", english},
        {R"({"stage":"confluence","phase":"attachments","done":1234,"of":5000})",
         "Reading attachments: pages checked 1,234 of 5,000", english},
        {R"({"stage":"confluence","done":1234,"of":5000})", "Reading pages: 1.234 of 5.000", german},
        {R"({"stage":"Confluence","done":1,"of":2})", {}, english},
        {R"({"phase":"listing"})", {}, english},
        {"not json", {}, english},
    };
    for (const Case& c : cases) {
        const auto progress = KnowledgeConfluenceProgress::decode(QString::fromUtf8(c.line));
        EXPECT_EQ(progress ? std::optional<QString>(progress->sentence(c.locale)) : std::nullopt, c.sentence)
            << c.line;
    }
    // The current page never shows up in the sentences above, not even in the row that names
    // "Release notes", so the field has to be checked by itself.
    const auto named = KnowledgeConfluenceProgress::decode(R"({"stage":"confluence","current":"Home"})");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->current, "Home");
}

// Covers both orders in which a start and a cancel can meet. Whichever comes first, the engine
// must be told to terminate exactly once.
TEST(KnowledgeConfluenceLines, AGivenUpRunLeavesNoEngineRunning) {
    KnowledgeConfluenceLines before;
    auto first = std::make_shared<testing::FakeRunningEngine>();
    EXPECT_TRUE(before.started(first));
    EXPECT_EQ(first->terminations, 0);
    before.cancel();
    EXPECT_EQ(first->terminations, 1);
    // A repeated cancel must not terminate the engine again, so the count stays at 1.
    before.cancel();
    EXPECT_EQ(first->terminations, 1);
    EXPECT_TRUE(before.isCancelled());

    KnowledgeConfluenceLines after;
    after.cancel();
    auto late = std::make_shared<testing::FakeRunningEngine>();
    // When the cancel came first, the reader has no engine to stop yet. It has to remember the
    // cancel, terminate the late engine as it is handed over, and return false to tell the caller
    // that the run was given up.
    EXPECT_FALSE(after.started(late));
    EXPECT_EQ(late->terminations, 1);
    // The answer is still read after a cancel: a stopped run may have printed one.
    after.take(R"({"type":"result","outcome":"stopped"})");
    EXPECT_TRUE(after.last());
}

}  // namespace
}  // namespace knowledge_confluence_records_test
}  // namespace quenmar
