/*
 * Checks which keys of a chat request are written for a given session, since many of them are sent
 * only under certain conditions. Each test sets up an AssistSession, mostly from plainSession, and
 * payloadOf runs it through AssistChatRequestPayload::make and back into a JSON object to look at.
 * The payload is a snapshot: after the session is changed it has to be built again. The rules
 * depend on one another, as attached sources decide about reports, the log key and the turns, and
 * earlier use of a source decides about the agent state.
 */
#include "app/engine/AssistChatRequestPayload.h"

#include "support/JsonFixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;
using test::reparsed;

// The log key is set even though no source is attached, so the tests can show that having a key is
// not enough for it to be sent.
AssistSession plainSession() {
    AssistSession session;
    session.logSessionKey = "KEY";
    session.selectedText = "select";
    session.openingAnswer = "opening";
    return session;
}

// The question is fixed to "Why?", and the defaults stand for a request without progress,
// streaming or a special level of detail.
QJsonObject payloadOf(const AssistSession& session, bool progress = false, bool stream = false,
                      AnswerDetail detail = AnswerDetail::normal) {
    return reparsed(AssistChatRequestPayload::make(session, "Why?", progress, stream, detail).toJson());
}

TEST(AssistChatRequestPayload, PlainSessionWritesOnlyTheAlwaysKeys) {
    AssistSession session = plainSession();
    // The session has never used a source, which is the condition for sending the agent state.
    session.agentState = "state-1";
    // The whole object is compared, so a key that starts to be written for a plain session fails
    // here, as would the log key that plainSession sets.
    EXPECT_EQ(payloadOf(session), jsonObject(R"({"selectedText":"select","openingAnswer":"opening","turns":[],
        "compactedTurnCount":0,"question":"Why?","databaseReports":[],"requestHistory":[],"showReasoning":false,
        "progress":false,"sourceEverUsed":false,"agentState":"state-1","webApprovalSupported":true})"));
}

TEST(AssistChatRequestPayload, OneSourceIsSentAloneWithoutItsReports) {
    AssistSession session = plainSession();
    session.sources = {{"pg", "db1/orders"}};
    // Reports are filed under the command and the name joined by a colon. With a single source
    // they stay in the session and are not sent.
    session.sourceReports.insert("pg:db1/orders", {"kept home"});
    session.agentState = "state";
    const QJsonObject payload = payloadOf(session);
    EXPECT_EQ(payload.value("source").toObject(), jsonObject(R"({"command":"pg","name":"db1/orders"})"));
    EXPECT_FALSE(payload.contains("sources"));
    EXPECT_FALSE(payload.contains("sourceReports"));
    EXPECT_FALSE(payload.contains("logSessionKey"));
    // The session's own flag is still false. The payload says true because a source is attached to
    // this very request.
    EXPECT_TRUE(payload.value("sourceEverUsed").toBool());
    // The session itself never used a source before, so its agent state still goes out.
    EXPECT_EQ(payload.value("agentState").toString(), "state");
}

TEST(AssistChatRequestPayload, TwoSourcesCarryListReportsAndTheLogKeyForEs) {
    AssistSession session = plainSession();
    // The order matters: the second source is the one expected under "source", while "sources"
    // lists both in the order given here.
    session.sources = {{"pg", "db"}, {"es", "logs"}};
    session.sourceReports.insert("pg:db", {"r1", "r2"});
    // With this flag set the agent state below must be held back, unlike in the test with one
    // source.
    session.sourceEverUsed = true;
    session.agentState = "ignored once a source was used";
    const QJsonObject payload = payloadOf(session);
    EXPECT_EQ(payload.value("source").toObject(), jsonObject(R"({"command":"es","name":"logs"})"));
    // The expected list is wrapped under "x" because the fixture helper parses an object, not a
    // bare list.
    EXPECT_EQ(payload.value("sources").toArray(),
              jsonObject(R"({"x":[{"command":"pg","name":"db"},{"command":"es","name":"logs"}]})")
                  .value("x")
                  .toArray());
    // The "es" source has no reports in the session but still gets an entry with an empty list, so
    // both lists name the same sources.
    EXPECT_EQ(payload.value("sourceReports").toArray(),
              jsonObject(R"({"x":[{"command":"pg","name":"db","reports":["r1","r2"]},
                                  {"command":"es","name":"logs","reports":[]}]})")
                  .value("x")
                  .toArray());
    EXPECT_EQ(payload.value("logSessionKey").toString(), "KEY");
    EXPECT_FALSE(payload.contains("agentState"));
}

// The log session key follows any attached "es" source, whatever its place and however many are attached.
TEST(AssistChatRequestPayload, LogSessionKeyOnlyWithAnEsSource) {
    struct Case {
        const char* name;
        QList<AssistSource> sources;
        bool written;
    };
    const Case cases[] = {
        {"no source", {}, false},
        {"one es source", {{"es", "logs"}}, true},
        {"es first of two", {{"es", "logs"}, {"pg", "db"}}, true},
        {"no es among two", {{"pg", "db"}, {"mysql", "shop"}}, false},
        {"command word compared exactly", {{"ES", "logs"}}, false},
        {"es only as a connection name", {{"pg", "es"}}, false},
    };
    for (const Case& c : cases) {
        AssistSession session = plainSession();
        session.sources = c.sources;
        const QJsonObject payload = payloadOf(session);
        // Looking up a key that isn't there gives Undefined, so one comparison checks both the
        // value and its absence.
        EXPECT_EQ(payload.value("logSessionKey"),
                  c.written ? QJsonValue("KEY") : QJsonValue(QJsonValue::Undefined))
            << c.name;
    }
}

TEST(AssistChatRequestPayload, SourceEverUsedRule) {
    struct Case {
        const char* name;
        bool everUsed;
        std::optional<QStringList> knowledge;
        bool expected;
    };
    // Knowledge counts as a source only when it holds at least one name: an empty list gives
    // false, just like no list. Either that or earlier use is enough to make the flag true.
    const Case cases[] = {
        {"nothing", false, std::nullopt, false},
        {"empty knowledge list", false, QStringList{}, false},
        {"one knowledge name", false, QStringList{"Handbook"}, true},
        {"used before", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        AssistSession session = plainSession();
        session.sourceEverUsed = c.everUsed;
        session.knowledge = c.knowledge;
        const QJsonObject payload = payloadOf(session);
        EXPECT_EQ(payload.value("sourceEverUsed").toBool(), c.expected) << c.name;
        // Whether the key is written depends on the list being set, not on its length, so an empty
        // list is still sent.
        EXPECT_EQ(payload.contains("knowledge"), c.knowledge.has_value()) << c.name;
    }
}

TEST(AssistChatRequestPayload, FlagsThatAreWrittenOnlyOneWay) {
    AssistSession session = plainSession();
    // Web search is mentioned only when it is off, and then as false, so the session's flag is
    // turned round on the way out.
    EXPECT_FALSE(payloadOf(session).contains("webSearch"));
    session.webSearchOff = true;
    EXPECT_EQ(payloadOf(session).value("webSearch"), QJsonValue(false));

    // Streaming is the opposite: the key is written as true or left out, never sent as false.
    // Progress, in contrast, is written either way, as the plain session shows.
    EXPECT_FALSE(payloadOf(session, false, false).contains("streamAnswer"));
    EXPECT_EQ(payloadOf(session, true, true).value("streamAnswer"), QJsonValue(true));
    EXPECT_EQ(payloadOf(session, true, true).value("progress"), QJsonValue(true));

    // The normal level of detail is expressed by leaving the key out; the other two are sent as
    // words.
    EXPECT_FALSE(payloadOf(session, false, false, AnswerDetail::normal).contains("detail"));
    EXPECT_EQ(payloadOf(session, false, false, AnswerDetail::brief).value("detail"), QJsonValue("brief"));
    EXPECT_EQ(payloadOf(session, false, false, AnswerDetail::detailed).value("detail"),
              QJsonValue("detailed"));
    EXPECT_EQ(payloadOf(session).value("webApprovalSupported"), QJsonValue(true));

    session.showsReasoning = true;
    EXPECT_EQ(payloadOf(session).value("showReasoning"), QJsonValue(true));
}

TEST(AssistChatRequestPayload, ListsLeftOutWhenEmpty) {
    AssistSession session = plainSession();
    QJsonObject payload = payloadOf(session);
    EXPECT_FALSE(payload.contains("webApprovals"));
    EXPECT_FALSE(payload.contains("files"));
    EXPECT_FALSE(payload.contains("compactedBrief"));

    session.webApprovals = {{"a1", true, std::nullopt}};
    session.addedFiles = {{"notes.txt", "hello"}};
    session.compactedBrief = "brief";
    session.compactedTurnCount = 3;
    // The earlier payload does not follow the session, so it must be made again after the changes.
    payload = payloadOf(session);
    EXPECT_EQ(payload.value("webApprovals").toArray().at(0).toObject(),
              jsonObject(R"({"approvalId":"a1","approved":true})"));
    EXPECT_EQ(payload.value("files").toArray().at(0).toObject(),
              jsonObject(R"({"name":"notes.txt","text":"hello"})"));
    EXPECT_EQ(payload.value("compactedBrief").toString(), "brief");
    // Unlike the brief, the count is also sent when it is 0, as the plain session shows.
    EXPECT_EQ(payload.value("compactedTurnCount").toInteger(), 3);
}

TEST(AssistChatRequestPayload, RequestIdIsTheNewestPendingRecord) {
    AssistSession session = plainSession();
    // Both B and C are pending and C comes last, so its id must be chosen. The completed A is
    // passed over but still sent in the history.
    session.requestHistory = {{"A", "q1", "completed", std::nullopt},
                              {"B", "q2", "pending", QString("A")},
                              {"C", "q3", "pending", QString("A")}};
    QJsonObject payload = payloadOf(session);
    EXPECT_EQ(payload.value("requestID").toString(), "C");
    EXPECT_EQ(payload.value("requestHistory").toArray().at(1).toObject(),
              jsonObject(R"({"id":"B","question":"q2","status":"pending","contextRequestID":"A"})"));
    EXPECT_EQ(payload.value("requestHistory").toArray().at(0).toObject(),
              jsonObject(R"({"id":"A","question":"q1","status":"completed"})"));

    // The status is compared exactly, so "Pending" with a capital letter does not count and no
    // request id is written.
    session.requestHistory = {{"A", "q1", "completed", std::nullopt}, {"B", "q2", "Pending", std::nullopt}};
    EXPECT_FALSE(payloadOf(session).contains("requestID"));
}

TEST(AssistChatRequestPayload, SendsOnlyTheTurnsNotHeldAside) {
    AssistSession session = plainSession();
    session.turns = {{"user", "1"}, {"assistant", "2"}, {"user", "3"}, {"assistant", "4"}};
    session.sources = {{"pg", "db"}};
    // Two of the four turns are held aside, which leaves 4 - 2 = 2 to send. They are taken from
    // the front, so the first one sent is the user's "3".
    session.asideTurns = 2;
    // The key recorded for the turns held aside is set to the session's current log key, so the
    // two match when the payload is built.
    session.asideKey = session.logSessionKey;
    const QJsonArray turns = payloadOf(session).value("turns").toArray();
    ASSERT_EQ(turns.size(), 2);
    EXPECT_EQ(turns.at(0).toObject(), jsonObject(R"({"role":"user","content":"3"})"));
}

TEST(AssistChatRequestPayload, BuildingLeavesTheSessionAlone) {
    AssistSession session = plainSession();
    session.sources = {{"pg", "db"}, {"es", "logs"}};
    session.agentState = "s";
    // The copy has to be taken before the payload is built, or it would hide any change made by
    // the call.
    const AssistSession before = session;
    AssistChatRequestPayload::make(session, "q", true, true, AnswerDetail::brief);
    EXPECT_EQ(session.sources, before.sources);
    EXPECT_EQ(session.agentState, before.agentState);
    // With two sources the payload writes a list of reports for each, even when there are none.
    // Those empty lists must not be added to the session's own map, as looking them up with Qt's
    // inserting operator[] would do.
    EXPECT_TRUE(session.sourceReports.isEmpty());
}

}  // namespace
}  // namespace quenmar
