/*
 * Checks how the engine's JSON reply is decoded and turned into the answer the app uses, along
 * with the small web approval records and the test that tells progress lines from other output. A
 * reply passes through AssistChatResponsePayload::fromJson, which refuses wrong or missing
 * required keys, and then through AssistAnswer::from, which fills in defaults for what was left
 * out. Most reply tests start from kMinimal and change a key or two, so that a failure points at
 * that key. Several also write the record back to JSON to show that absent values stay absent.
 */
#include "app/engine/AssistAnswer.h"
#include "app/engine/AssistChatResponsePayload.h"
#include "app/engine/ProgressMarker.h"
#include "app/engine/WebApprovalDecision.h"

#include "support/JsonFixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;
using test::reparsed;

// The smallest reply that decodes.
constexpr const char* kMinimal = R"({"answer":"Two rows.","status":{},
    "evidence":{"excerpted":false,"matchedTerms":[],"totalLines":0},"turns":[],"compactedTurnCount":0})";

// Works on top-level keys only: a key already in the minimal reply is replaced whole, and others
// are added. Passing an evidence object therefore drops all three of the original evidence values,
// which is how a case leaves out totalLines.
QJsonObject minimalWith(const QJsonObject& changes) {
    QJsonObject object = jsonObject(kMinimal);
    for (auto it = changes.begin(); it != changes.end(); ++it) object.insert(it.key(), it.value());
    return object;
}

// Takes out one top-level key. The key must be one that kMinimal holds, or the reply stays
// decodable and the case proves nothing.
QJsonObject minimalWithout(const char* key) {
    QJsonObject object = jsonObject(kMinimal);
    object.remove(QString::fromUtf8(key));
    return object;
}

TEST(AssistChatResponsePayload, MinimalReplyGivesAnAnswerWithEmptyLists) {
    const auto reply = AssistChatResponsePayload::fromJson(jsonObject(kMinimal));
    ASSERT_TRUE(reply);
    // The note is handed in separately and does not come from the reply, so passing nothing here
    // must leave the answer without one.
    const AssistAnswer answer = AssistAnswer::from(*reply, std::nullopt);
    EXPECT_EQ(answer.text, "Two rows.");
    // Texts and lists the reply left out become empty in the answer, so code that shows them needs
    // no check for absence.
    EXPECT_EQ(answer.supporting, QString(""));
    EXPECT_EQ(answer.reasoning, QString(""));
    EXPECT_EQ(answer.requestOutcome, "completed");
    EXPECT_TRUE(answer.turns.isEmpty());
    EXPECT_TRUE(answer.databaseQueries.isEmpty());
    EXPECT_TRUE(answer.databaseReports.isEmpty());
    EXPECT_TRUE(answer.clarificationOptions.isEmpty());
    EXPECT_TRUE(answer.sourceReports.isEmpty());
    EXPECT_TRUE(answer.pendingApproval.isEmpty());
    EXPECT_TRUE(answer.sourceStatus.isEmpty());
    // These three stay optional in the answer, which keeps "not given" apart from an empty text.
    EXPECT_FALSE(answer.compactedBrief);
    EXPECT_FALSE(answer.agentState);
    EXPECT_FALSE(answer.note);
    // An empty status: the window counts as known, every number 0.
    EXPECT_TRUE(answer.context.windowKnown);
    EXPECT_EQ(answer.context.fraction, 0);
    EXPECT_EQ(answer.context.percent, 0);
    EXPECT_EQ(answer.context.used, 0);
    EXPECT_EQ(answer.context.remaining, 0);
    EXPECT_EQ(answer.context.state, QString(""));
    EXPECT_FALSE(answer.context.window);
}

// Covers both ways to fail, a required key that is missing and a key whose value has the wrong
// type. An optional key may be left out, but once it is there with a value other than null, its
// type and its own required keys are checked.
TEST(AssistChatResponsePayload, UndecodableReplies) {
    struct Case {
        const char* name;
        QJsonObject reply;
    };
    // Numbers are not converted: 12.5 is refused as a percent instead of being rounded, and the
    // text "0.5" is refused as a fraction. One bad element is enough to refuse the whole reply,
    // even inside an optional list such as databaseQueries.
    const Case cases[] = {
        {"no answer", minimalWithout("answer")},
        {"no status", minimalWithout("status")},
        {"no evidence", minimalWithout("evidence")},
        {"no turns", minimalWithout("turns")},
        {"no compactedTurnCount", minimalWithout("compactedTurnCount")},
        {"null answer", minimalWith({{"answer", QJsonValue::Null}})},
        {"status not an object", minimalWith({{"status", "full"}})},
        {"evidence without totalLines",
         minimalWith({{"evidence", jsonObject(R"({"excerpted":true,"matchedTerms":["a"]})")}})},
        {"evidence with a text term list",
         minimalWith({{"evidence", jsonObject(R"({"excerpted":true,"matchedTerms":"a","totalLines":3})")}})},
        {"fractional percent", minimalWith({{"status", jsonObject(R"({"percent":12.5})")}})},
        {"fraction as text", minimalWith({{"status", jsonObject(R"({"fraction":"0.5"})")}})},
        {"turn without content", minimalWith({{"turns", QJsonArray{jsonObject(R"({"role":"user"})")}}})},
        {"clarification option without value",
         minimalWith({{"clarificationOptions", QJsonArray{jsonObject(R"({"label":"Orders table"})")}}})},
        {"database query without status",
         minimalWith({{"databaseQueries", QJsonArray{jsonObject(R"({"sql":"select 1"})")}}})},
        {"database query source without name",
         minimalWith(
             {{"databaseQueries", QJsonArray{jsonObject(R"({"status":"ran","source":{"command":"pg"}})")}}})},
        {"source reports with a text report list",
         minimalWith(
             {{"sourceReports", QJsonArray{jsonObject(R"({"command":"pg","name":"a","reports":"r"})")}}})},
        {"source status without tooltip",
         minimalWith(
             {{"sourceStatus", QJsonArray{jsonObject(R"({"command":"pg","name":"a","title":"t"})")}}})},
        {"approval without text",
         minimalWith(
             {{"pendingApproval", QJsonArray{jsonObject(R"({"approvalId":"1","tool":"web_search"})")}}})},
        {"outcome not text", minimalWith({{"requestOutcome", 1}})},
        {"agent state not text", minimalWith({{"agentState", QJsonObject{}}})},
        {"database reports not a list", minimalWith({{"databaseReports", "r"}})},
    };
    for (const Case& c : cases) {
        // A new error for each case, so a message left by an earlier one can't satisfy the check
        // below.
        JsonDecodeError error;
        EXPECT_FALSE(AssistChatResponsePayload::fromJson(c.reply, &error)) << c.name;
        EXPECT_FALSE(error.message().isEmpty()) << c.name;
    }
}

TEST(AssistChatResponsePayload, ErrorNamesTheNestedKey) {
    JsonDecodeError error;
    // The term list is valid here, which leaves totalLines as the one thing to complain about. The
    // message gives the path from the top of the reply, with parent and key joined by a dot.
    AssistChatResponsePayload::fromJson(
        minimalWith({{"evidence", jsonObject(R"({"excerpted":true,"matchedTerms":["a"]})")}}), &error);
    EXPECT_EQ(error.message(), "The engine's answer could not be read: \"evidence.totalLines\" is missing.");
}

TEST(AssistChatResponsePayload, NullOptionalKeysReadAsAbsent) {
    // Null is accepted for these keys because they are optional; the required "answer" is refused
    // when null. The nulls inside status test the same rule one level down.
    const QJsonObject reply =
        minimalWith({{"requestOutcome", QJsonValue::Null},
                     {"supporting", QJsonValue::Null},
                     {"databaseQueries", QJsonValue::Null},
                     {"sourceStatus", QJsonValue::Null},
                     {"pendingApproval", QJsonValue::Null},
                     {"agentState", QJsonValue::Null},
                     {"status", jsonObject(R"({"fraction":null,"windowKnown":null})")}});
    const auto decoded = AssistChatResponsePayload::fromJson(reply);
    ASSERT_TRUE(decoded);
    // Four of the keys are checked directly. The others are covered by the comparison at the end,
    // where a key that had been kept would make the written reply differ from the minimal one.
    EXPECT_FALSE(decoded->requestOutcome);
    EXPECT_FALSE(decoded->databaseQueries);
    EXPECT_FALSE(decoded->status.fraction);
    EXPECT_FALSE(decoded->status.windowKnown);
    // Written back: nothing absent appears, not even as null.
    EXPECT_EQ(reparsed(decoded->toJson()), jsonObject(kMinimal));
}

// Only the exact texts "incomplete" and "failed" are passed on. Every other text here, including
// one with a capital letter or a leading space, ends up as "completed", so an unknown outcome does
// not stop the answer from being used. A value that is not text never gets this far, since
// decoding refuses it.
TEST(AssistChatResponsePayload, OutcomeNormalisation) {
    struct Case {
        QJsonValue outcome;
        const char* expected;
    };
    const Case cases[] = {
        {QJsonValue::Undefined, "completed"},
        {"completed", "completed"},
        {"incomplete", "incomplete"},
        {"failed", "failed"},
        {"Failed", "completed"},
        {"cancelled", "completed"},
        {"", "completed"},
        {" failed", "completed"},
    };
    for (const Case& c : cases) {
        QJsonObject reply = jsonObject(kMinimal);
        // Undefined stands for a reply without the key. The minimal reply has no outcome of its
        // own, so skipping the insert is enough.
        if (!c.outcome.isUndefined()) reply.insert("requestOutcome", c.outcome);
        const auto decoded = AssistChatResponsePayload::fromJson(reply);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(AssistAnswer::from(*decoded, std::nullopt).requestOutcome, c.expected)
            << c.outcome.toString().toStdString();
    }
}

TEST(AssistChatResponsePayload, FullReplyFillsTheAnswerFieldByField) {
    const auto reply = AssistChatResponsePayload::fromJson(jsonObject(R"({
        "requestOutcome":"incomplete","answer":"Answer","supporting":"Support","reasoning":"Because",
        "status":{"fraction":0.5,"used":1000,"remaining":1000,"state":"ok"},
        "evidence":{"excerpted":true,"matchedTerms":["orders"],"totalLines":12000,"source":true,"note":"n"},
        "contextWindow":"2K",
        "databaseQueries":[{"status":"ran","sql":"select 1","exploring":true,"source":{"command":"pg","name":"db"}}],
        "databaseReports":["r1"],
        "sourceReports":[{"command":"pg","name":"db","reports":["r1"]}],
        "sourceStatus":[{"command":"pg","name":"db","title":"Up","tooltip":"fine"}],
        "clarificationOptions":[{"label":"The orders table","value":"Use orders"}],
        "turns":[{"role":"user","content":"Q"},{"role":"assistant","content":"A"}],
        "compactedBrief":"Earlier","compactedTurnCount":4,"agentState":"opaque",
        "pendingApproval":[{"approvalId":"a1","tool":"web_search","text":"Search the web","query":"q"}],
        "engineVersion":"9"})"));
    // Stops the test when decoding fails, because the next line dereferences the reply.
    ASSERT_TRUE(reply);
    const AssistAnswer answer = AssistAnswer::from(*reply, QString("note"));
    EXPECT_EQ(answer.requestOutcome, "incomplete");
    EXPECT_EQ(answer.supporting, "Support");
    EXPECT_EQ(answer.reasoning, "Because");
    EXPECT_EQ(answer.note, QString("note"));
    // The reply gives no percent, so the answer has to work it out. 50 agrees both with the
    // fraction of 0.5 and with 1000 used out of 1000 + 1000.
    EXPECT_EQ(answer.context.percent, 50);
    // The window comes from the top-level contextWindow key, not from status, but ends up with the
    // other context numbers.
    EXPECT_EQ(answer.context.window, QString("2K"));
    // The size is asserted first because indexing an empty list below would be invalid.
    ASSERT_EQ(answer.databaseQueries.size(), 1);
    EXPECT_EQ(answer.databaseQueries[0].source, (AssistSource{"pg", "db"}));
    EXPECT_EQ(answer.databaseQueries[0].exploring, true);
    EXPECT_EQ(answer.databaseReports, QStringList{"r1"});
    EXPECT_EQ(answer.sourceReports, (QList<AssistSourceReports>{{"pg", "db", {"r1"}}}));
    ASSERT_EQ(answer.sourceStatus.size(), 1);
    // The source status has no "ok" key, and leaving it out counts as being fine.
    EXPECT_TRUE(answer.sourceStatus[0].ok);
    EXPECT_EQ(answer.clarificationOptions,
              (QList<AssistClarificationOption>{{"The orders table", "Use orders"}}));
    EXPECT_EQ(answer.turns, (QList<AssistTurn>{{"user", "Q"}, {"assistant", "A"}}));
    EXPECT_EQ(answer.compactedBrief, QString("Earlier"));
    EXPECT_EQ(answer.compactedTurnCount, 4);
    EXPECT_EQ(answer.agentState, QString("opaque"));
    // The approval has a query and no url, so the last field must be empty. Both are optional
    // texts side by side, and swapping them would show here.
    EXPECT_EQ(
        answer.pendingApproval,
        (QList<PendingWebApproval>{{"a1", "web_search", "Search the web", QString("q"), std::nullopt}}));
    EXPECT_EQ(reply->evidence.totalLines, 12000);
    EXPECT_EQ(reply->evidence.source, true);
    // A flag that was left out stays empty in the decoded reply and is not turned into false.
    EXPECT_FALSE(reply->evidence.chosen);

    // Written and read again, the reply is the same record.
    const auto again = AssistChatResponsePayload::fromJson(reply->toJson());
    ASSERT_TRUE(again);
    // A key lost in the first reading would be missing on both sides and go unnoticed here, which
    // is why the fields are checked one by one above.
    EXPECT_EQ(reparsed(again->toJson()), reparsed(reply->toJson()));
}

// Every optional key of the nested records, each with a value no other key has, so a value read
// into the wrong field shows.
TEST(AssistChatResponsePayload, NestedOptionalKeysReadIntoTheirOwnFields) {
    // Several values go against what would be filled in if the key were ignored: windowKnown and
    // ok are false where absence gives true, and percent is 26 where a fraction of 0.25 would give
    // 25.
    const auto reply = AssistChatResponsePayload::fromJson(jsonObject(R"({"answer":"A","turns":[],
        "compactedTurnCount":0,
        "status":{"fraction":0.25,"percent":26,"used":27,"remaining":28,"state":"compact","windowKnown":false},
        "evidence":{"excerpted":true,"matchedTerms":["t"],"totalLines":29,"source":false,"chosen":true,
                    "chosenCut":false,"note":"evidence note"},
        "databaseQueries":[{"status":"refused","sql":"delete","reason":"writes","detail":"more",
                            "exploring":false}],
        "sourceStatus":[{"command":"es","name":"logs","title":"T","tooltip":"P","ok":false,"readAt":"10:00"}],
        "pendingApproval":[{"approvalId":"a","tool":"fetch","text":"Open","url":"https://example.org"}]})"));
    ASSERT_TRUE(reply);

    const AssistChatResponsePayload::Status& status = reply->status;
    EXPECT_EQ(status.fraction, 0.25);
    // A percent that was given is kept as it is, even though it does not match the fraction.
    EXPECT_EQ(status.percent, 26);
    EXPECT_EQ(status.used, 27);
    EXPECT_EQ(status.remaining, 28);
    EXPECT_EQ(status.state, QString("compact"));
    EXPECT_EQ(status.windowKnown, false);

    const AssistChatResponsePayload::Evidence& evidence = reply->evidence;
    EXPECT_TRUE(evidence.excerpted);
    EXPECT_EQ(evidence.matchedTerms, QStringList{"t"});
    EXPECT_EQ(evidence.totalLines, 29);
    // These flags are optional, and an empty optional does not equal false, so this passes only if
    // the key was really read.
    EXPECT_EQ(evidence.source, false);
    EXPECT_EQ(evidence.chosen, true);
    EXPECT_EQ(evidence.chosenCut, false);
    EXPECT_EQ(evidence.note, QString("evidence note"));

    ASSERT_EQ(reply->databaseQueries->size(), 1);
    const AssistDatabaseQuery& query = reply->databaseQueries->at(0);
    EXPECT_EQ(query.status, "refused");
    EXPECT_EQ(query.sql, QString("delete"));
    EXPECT_EQ(query.reason, QString("writes"));
    EXPECT_EQ(query.detail, QString("more"));
    EXPECT_EQ(query.exploring, false);
    // The query names no source, which must leave the field empty and not produce a source with
    // empty texts.
    EXPECT_FALSE(query.source);

    EXPECT_EQ(reply->sourceStatus,
              (QList<AssistSourceStatus>{{"es", "logs", "T", "P", false, QString("10:00")}}));
    // The reverse of the full reply: this approval has a url and no query, so the two tests
    // together pin down both fields.
    EXPECT_EQ(
        reply->pendingApproval,
        (QList<PendingWebApproval>{{"a", "fetch", "Open", std::nullopt, QString("https://example.org")}}));
}

TEST(WebApprovalRecords, WriteOptionalKeysOnlyWhenPresent) {
    // The "approved" key is required, while "all" appears only when it was set. Comparing whole
    // objects means that an unexpected extra key fails too.
    EXPECT_EQ(reparsed(WebApprovalDecision{"a1", true, std::nullopt}.toJson()),
              jsonObject(R"({"approvalId":"a1","approved":true})"));
    EXPECT_EQ(reparsed(WebApprovalDecision{"a1", true, true}.toJson()),
              jsonObject(R"({"approvalId":"a1","approved":true,"all":true})"));
    EXPECT_EQ(
        reparsed(
            PendingWebApproval{"a2", "fetch", "Open a page", std::nullopt, QString("https://x")}.toJson()),
        jsonObject(R"({"approvalId":"a2","tool":"fetch","text":"Open a page","url":"https://x"})"));

    // One decision without "all" and one with it, so reading has to restore both the absent and
    // the present state.
    for (const WebApprovalDecision& decision :
         {WebApprovalDecision{"a", false, std::nullopt}, WebApprovalDecision{"b", true, true}}) {
        // fromJson gives an optional, and an empty one does not equal any decision, so a failed
        // read fails this comparison as well.
        EXPECT_EQ(WebApprovalDecision::fromJson(decision.toJson()), decision);
    }
    // A decision must state its answer: a missing "approved" gives no decision at all instead of
    // counting as a no.
    EXPECT_FALSE(WebApprovalDecision::fromJson(jsonObject(R"({"approvalId":"a"})")));
    // The text "true" is not accepted in place of the boolean.
    EXPECT_FALSE(WebApprovalDecision::fromJson(jsonObject(R"({"approvalId":"a","approved":"true"})")));
}

TEST(ProgressMarker, TellsProgressLinesFromResultCandidates) {
    struct Case {
        const char* line;
        bool progress;
    };
    // The line must be a JSON object whose "type" is exactly the text "progress". Case matters,
    // and a list that merely contains the word does not count.
    const Case cases[] = {
        {R"({"type":"progress","status":"answering"})", true},
        {R"({"type":"progress","number":"7"})", true},  // only the type is read here
        {R"({"type":"Progress"})", false},
        {R"({"status":"running","sql":"select 1"})", false},
        {R"({"type":5})", false},
        {R"({"type":null})", false},
        {"not json at all", false},
        {R"(["progress"])", false},
        {"", false},
    };
    // False says only that the line is not marked as progress. A query record, broken JSON and an
    // empty line all get that same result, so the caller can't tell them apart from it.
    for (const Case& c : cases)
        EXPECT_EQ(ProgressMarker::marksProgress(QByteArray(c.line)), c.progress) << c.line;
}

}  // namespace
}  // namespace quenmar
