/*
 * Checks how AssistSession keeps its books over the life of a conversation. beginRequest adds a
 * pending record, resolveRequest may reword it and finishRequest closes it. recordTurns and
 * recordReports then file what the engine returned under keys such as "pg:db", and detachSource
 * uses those keys to remove what came from one source. Turns and a brief set aside while a source
 * is attached count only as long as asideKey equals logSessionKey. The remaining tests cover
 * detaching knowledge and starting over with clearedCopy.
 */
#include "app/engine/AssistSession.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace request_bookkeeping_test {
namespace {

// Identifiers 00000001-0000-..., 00000002-0000-..., in order.
UuidSource countingUuids() {
    // The counter is shared, so copies of the returned function continue one sequence instead of
    // each starting again. It is raised before use, which makes the first identifier 1.
    auto next = std::make_shared<uint>(0);
    return [next] { return QUuid(++*next, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); };
}

// Gives the text of a numbered identifier without issuing it, for naming a request that the
// session never began.
QString idNumber(uint n) {
    return uuidText(QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

// Builds a progress line that resolveRequest accepts. Tests then leave out the identifier or
// change the status to see it ignored.
AssistProgress requestLine(std::optional<QString> id, std::optional<QString> question,
                           std::optional<QString> context) {
    AssistProgress progress;
    progress.type = "progress";
    progress.status = "request";
    progress.requestID = std::move(id);
    progress.question = std::move(question);
    progress.contextRequestID = std::move(context);
    return progress;
}

// The role is "user" throughout, even for turns that stand for answers, so comparisons of these
// lists turn on the contents.
QList<AssistTurn> turnsNamed(std::initializer_list<const char*> contents) {
    QList<AssistTurn> turns;
    for (const char* content : contents) turns.append(AssistTurn{"user", content});
    return turns;
}

TEST(BeginRequest, IdentifiersAreUpperCaseUuids) {
    AssistSession session;
    const QString id =
        session.beginRequest("q", false, [] { return QUuid("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"); });
    // The identifier loses the braces and is put in upper case, and the same text is returned and
    // stored in the record.
    EXPECT_EQ(id, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    ASSERT_EQ(session.requestHistory.size(), 1);
    EXPECT_EQ(session.requestHistory[0], (AssistRequestRecord{id, "q", "pending", std::nullopt}));

    // The real source makes distinct 36-character identifiers.
    const QString a = session.beginRequest("q", false);
    const QString b = session.beginRequest("q", false);
    EXPECT_EQ(a.size(), 36);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a.toUpper());
}

TEST(BeginRequest, KeepsTheNewest24) {
    AssistSession session;
    const UuidSource uuids = countingUuids();
    for (int i = 0; i < 24; ++i) session.beginRequest(QString::number(i), false, uuids);
    ASSERT_EQ(session.requestHistory.size(), 24);
    const QString id = session.beginRequest("newest", false, uuids);
    ASSERT_EQ(session.requestHistory.size(), 24);
    // The questions were "0" to "23". The 25th request pushes out the oldest, "0", so "1" is now
    // first and the count stays at 24.
    EXPECT_EQ(session.requestHistory.first().question, "1");
    EXPECT_EQ(session.requestHistory.last().id, id);
    EXPECT_EQ(session.requestHistory.last().question, "newest");
}

TEST(BeginRequest, ContextIsTheNewestAnsweredRequest) {
    AssistSession session;
    const UuidSource uuids = countingUuids();
    const QString first = session.beginRequest("first", false, uuids);
    EXPECT_FALSE(session.requestHistory.last().contextRequestID);

    // A pending request is never a context.
    session.beginRequest("second", false, uuids);
    EXPECT_FALSE(session.requestHistory.last().contextRequestID);

    session.finishRequest(first, "completed");
    const QString third = session.beginRequest("third", false, uuids);
    // The second request is newer but still pending, so the context goes back past it to the
    // first.
    EXPECT_EQ(session.requestHistory.last().contextRequestID, first);

    // An "incomplete" answer still counts as an answer, so the third request becomes the context
    // of the fourth.
    session.finishRequest(third, "incomplete");
    const QString fourth = session.beginRequest("fourth", false, uuids);
    EXPECT_EQ(session.requestHistory.last().contextRequestID, third);

    // After a failed or cancelled request the context stays the newest answered one.
    session.finishRequest(fourth, "failed");
    const QString fifth = session.beginRequest("fifth", false, uuids);
    session.finishRequest(fifth, "cancelled");
    session.beginRequest("sixth", false, uuids);
    EXPECT_EQ(session.requestHistory.last().contextRequestID, third);
}

TEST(BeginRequest, FilesApartRecordsWhetherFilesWereAdded) {
    AssistSession session;
    session.askedWithFiles = true;
    session.beginRequest("q", false);
    EXPECT_TRUE(session.askedWithFiles);  // left alone with the switch off
    session.beginRequest("q", true);
    // With the switch on, the flag is rewritten from the files added at that moment; none are, so
    // the earlier true is cleared.
    EXPECT_FALSE(session.askedWithFiles);
    session.addedFiles = {{"a.txt", "A"}};
    session.beginRequest("q", true);
    EXPECT_TRUE(session.askedWithFiles);
}

TEST(FinishRequest, OnlyFinalStatusesAndOnlyOnce) {
    AssistSession session;
    const QString id = session.beginRequest("q", false, countingUuids());
    // Neither "pending" nor "done" is accepted as a final status, and an unknown identifier
    // changes no record.
    session.finishRequest(id, "pending");
    session.finishRequest(id, "done");
    session.finishRequest(idNumber(99), "completed");
    EXPECT_EQ(session.requestHistory[0].status, "pending");
    session.finishRequest(id, "completed");
    // The first final status stands; a later one does not overwrite it.
    session.finishRequest(id, "failed");
    EXPECT_EQ(session.requestHistory[0].status, "completed");
}

TEST(ResolveRequest, TakesTheEnginesWordingForThePendingRequest) {
    AssistSession session;
    const UuidSource uuids = countingUuids();
    const QString answered = session.beginRequest("old", false, uuids);
    session.finishRequest(answered, "completed");
    const QString id = session.beginRequest("how many?", false, uuids);
    ASSERT_EQ(session.requestHistory.last().contextRequestID, answered);

    session.resolveRequest(requestLine(id, QString(""), std::nullopt));  // empty question: nothing
    EXPECT_EQ(session.requestHistory.last().question, "how many?");
    // The line carried no context, which would have cleared this one had the line been used. An
    // empty question therefore skips the whole line, not just the wording.
    EXPECT_EQ(session.requestHistory.last().contextRequestID, answered);

    AssistProgress other = requestLine(id, QString("x"), std::nullopt);
    // A matching identifier is not enough; the status must be "request" as well.
    other.status = "running";
    session.resolveRequest(other);
    session.resolveRequest(requestLine(std::nullopt, QString("x"), std::nullopt));
    EXPECT_EQ(session.requestHistory.last().question, "how many?");

    // A missing context clears the record's.
    session.resolveRequest(requestLine(id, QString("How many orders?"), std::nullopt));
    EXPECT_EQ(session.requestHistory.last().question, "How many orders?");
    EXPECT_FALSE(session.requestHistory.last().contextRequestID);

    // Once finished, a request is no longer resolved.
    session.finishRequest(id, "completed");
    session.resolveRequest(requestLine(id, QString("Later wording"), QString("X")));
    // The record was closed before this line arrived, so the later wording is ignored.
    EXPECT_EQ(session.requestHistory.last().question, "How many orders?");
}

TEST(TurnsSent, SetAsideTurnsAreLeftOutOnlyWhileInForce) {
    AssistSession session;
    session.logSessionKey = "KEY";
    session.turns = turnsNamed({"1", "2", "3"});
    session.asideTurns = 5;
    session.asideKey = "KEY";

    // No source attached: every turn, even with matching keys.
    EXPECT_EQ(session.turnsSent().size(), 3);

    session.sources = {{"pg", "db"}};
    // The number set aside may exceed the number of turns. The result is then an empty list, not
    // an index out of range.
    EXPECT_TRUE(session.turnsSent().isEmpty());  // 5 set aside of 3 turns

    session.asideTurns = 2;
    // The first two of three turns are skipped, leaving the last.
    EXPECT_EQ(session.turnsSent(), turnsNamed({"3"}));

    // Once the keys differ, the turns set aside belong to another log session and the number no
    // longer applies. A missing key has the same effect.
    session.asideKey = "OTHER";
    EXPECT_EQ(session.turnsSent().size(), 3);
    session.asideKey.reset();
    EXPECT_EQ(session.turnsSent().size(), 3);
}

TEST(RecordTurns, NewestTwoTurnsTaggedWithTheAttachedSources) {
    AssistSession session;
    session.sources = {{"pg", "db"}, {"es", "logs"}};
    session.turns = turnsNamed({"1", "2", "3", "4"});
    session.turnSources = {{"a"}, {"b"}, {"c"}, {"d"}};

    // The engine folded the first two turns into its brief and returned four.
    session.recordTurns(turnsNamed({"3", "4", "5", "6"}), false);
    EXPECT_EQ(session.turns, turnsNamed({"3", "4", "5", "6"}));
    // Of the four turns returned, the last two are new and get the keys of both attached sources.
    // The two before them take their tags from the end of the old list: of a, b, c and d, that is
    // c and d. Matching from the front would give them the tags of the folded turns.
    EXPECT_EQ(session.turnSources,
              (QList<QStringList>{{"c"}, {"d"}, {"pg:db", "es:logs"}, {"pg:db", "es:logs"}}));
}

TEST(RecordTurns, EarlierEntriesPaddedInFrontWhenTooFew) {
    AssistSession session;
    session.sources = {{"pg", "db"}};
    session.turnSources = {{"x"}};
    session.recordTurns(turnsNamed({"1", "2", "3", "4"}), false);
    // Two earlier turns but only one old tag: the tag goes to the later of them, and the earlier
    // one gets an empty list, so that there is one entry per turn.
    EXPECT_EQ(session.turnSources, (QList<QStringList>{{}, {"x"}, {"pg:db"}, {"pg:db"}}));

    session.recordTurns(turnsNamed({"only"}), false);
    // A single returned turn gets a single tag, not the usual two.
    EXPECT_EQ(session.turnSources, (QList<QStringList>{{"pg:db"}}));
}

TEST(RecordTurns, FilesTagWithoutSources) {
    struct Case {
        const char* name;
        bool filesApart;
        bool askedWithFiles;
        QList<QStringList> before;
        QStringList expectedKeys;
    };
    // Without sources, new turns are tagged "files" only when the switch is on and either the
    // question was asked with files or an earlier turn already has that tag. So a conversation
    // stays marked after its files are gone.
    const Case cases[] = {
        {"asked with files", true, true, {}, {"files"}},
        {"earlier turn from files", true, false, {{"files"}, {}}, {"files"}},
        {"no files", true, false, {{}, {}}, {}},
        {"switch off", false, true, {}, {}},
    };
    for (const Case& c : cases) {
        AssistSession session;
        session.askedWithFiles = c.askedWithFiles;
        session.turns = turnsNamed({"1", "2"});
        session.turnSources = c.before;
        session.recordTurns(turnsNamed({"1", "2", "3", "4"}), c.filesApart);
        // Checks the size first, since entries 2 and 3, those of the new turns, are read next.
        ASSERT_EQ(session.turnSources.size(), 4) << c.name;
        EXPECT_EQ(session.turnSources[2], c.expectedKeys) << c.name;
        EXPECT_EQ(session.turnSources[3], c.expectedKeys) << c.name;
    }
}

TEST(RecordTurns, KeepsSetAsideTurnsInFront) {
    AssistSession session;
    session.logSessionKey = "KEY";
    session.asideKey = "KEY";
    session.asideTurns = 3;
    session.sources = {{"pg", "db"}};
    session.turns = turnsNamed({"f1", "f2", "f3"});
    session.turnSources = {{"files"}, {"files"}};  // one entry short

    // All three turns are set aside, so the engine sees none of them and can return only the new
    // pair.
    EXPECT_TRUE(session.turnsSent().isEmpty());
    session.recordTurns(turnsNamed({"q", "a"}), true);
    // The returned turns go behind the ones set aside. Replacing the whole list would lose f1 to
    // f3, and the count of 3 would then hide q and a as well.
    EXPECT_EQ(session.turns, turnsNamed({"f1", "f2", "f3", "q", "a"}));
    // Here the missing entry is filled in behind the existing tags, because f3 is the turn without
    // one. Every later tag would otherwise slip one place forward and no longer match its turn.
    EXPECT_EQ(session.turnSources, (QList<QStringList>{{"files"}, {"files"}, {}, {"pg:db"}, {"pg:db"}}));
    EXPECT_EQ(session.turnsSent(), turnsNamed({"q", "a"}));
}

TEST(RecordReports, FiledBySourceOrUnderTheOnlySource) {
    AssistSession session;
    session.sources = {{"pg", "db"}, {"es", "logs"}};
    session.sourceReports.insert("pg:db", {"old"});

    // Several sources and no per-source reports: nothing filed.
    session.recordReports({"r"}, {});
    // The flat list is replaced even when nothing can be filed, since with two sources it is
    // unclear which one the report came from.
    EXPECT_EQ(session.databaseReports, QStringList{"r"});
    EXPECT_EQ(session.sourceReports, (QMap<QString, QStringList>{{"pg:db", {"old"}}}));

    // A later item with the same key wins; other keys are kept.
    session.recordReports({"r2"}, {{"es", "logs", {"e1"}}, {"es", "logs", {"e2"}}});
    EXPECT_EQ(session.sourceReports, (QMap<QString, QStringList>{{"pg:db", {"old"}}, {"es:logs", {"e2"}}}));

    session.sources = {{"pg", "db"}};
    session.recordReports({"p1", "p2"}, {});
    // With one source attached the flat list can only be its own, so it is filed there and
    // replaces "old".
    EXPECT_EQ(session.sourceReports.value("pg:db"), (QStringList{"p1", "p2"}));

    session.sources.clear();
    session.recordReports({"z"}, {});
    // With no source attached the filed reports stay as they were; only the flat list changes.
    EXPECT_EQ(session.sourceReports.value("pg:db"), (QStringList{"p1", "p2"}));
    EXPECT_EQ(session.databaseReports, QStringList{"z"});
}

TEST(DetachSource, RemovesTheSourceAndWhatWasGatheredFromIt) {
    AssistSession session;
    session.logSessionKey = "KEY";
    session.sources = {{"pg", "db"}, {"es", "logs"}, {"mysql", "shop"}};
    session.sourceStatuses.insert("es", AssistSourceStatus{"es", "logs", "Up", "fine", true, std::nullopt});
    session.sourceReports = {{"pg:db", {"p"}}, {"es:logs", {"e"}}, {"mysql:shop", {"m"}}};
    session.turns = turnsNamed({"1", "2", "3", "4"});
    // The last two turns drew on both sources. One tag of the detached source is enough for a turn
    // to go, even though pg stays attached.
    session.turnSources = {{"pg:db"}, {"pg:db"}, {"es:logs", "pg:db"}, {"es:logs", "pg:db"}};
    session.compactedBrief = "brief";
    session.compactedTurnCount = 2;
    session.agentState = "state";

    const auto removed = session.detachSource("es");
    EXPECT_EQ(removed, (AssistSource{"es", "logs"}));
    EXPECT_EQ(session.sources, (QList<AssistSource>{{"pg", "db"}, {"mysql", "shop"}}));
    // The detached source is noted under its kind, so its name can still be looked up.
    EXPECT_EQ(session.lastSources.value("es"), "logs");
    EXPECT_FALSE(session.sourceStatuses.contains("es"));
    EXPECT_FALSE(session.sourceReports.contains("es:logs"));
    // The flat list is put together again from the reports of pg and mysql, without "e".
    EXPECT_EQ(session.databaseReports, (QStringList{"p", "m"}));
    EXPECT_EQ(session.turns, turnsNamed({"1", "2"}));
    EXPECT_EQ(session.turnSources, (QList<QStringList>{{"pg:db"}, {"pg:db"}}));
    EXPECT_FALSE(session.compactedBrief);  // it may repeat what the source said
    EXPECT_EQ(session.compactedTurnCount, 0);
    EXPECT_TRUE(session.sourceEverUsed);
    // Two sources remain, so this counts as a source change: the agent state is dropped and the
    // session is marked as having used a source.
    EXPECT_FALSE(session.agentState);

    // Detaching a source that is not attached returns nothing and leaves the others in place.
    EXPECT_FALSE(session.detachSource("es"));
    EXPECT_EQ(session.sources.size(), 2);
}

// The database reports become those filed for the sources that remain, in attach order.
TEST(DetachSource, DatabaseReportsComeFromTheRemainingSources) {
    struct Case {
        const char* name;
        QList<AssistSource> sources;
        QMap<QString, QStringList> filed;
        QStringList expected;
    };
    // A source that remains but has nothing filed adds nothing to the list. In the last case mysql
    // was attached before pg, so its two reports come first: m1, m2, p.
    const Case cases[] = {
        {"none left", {{"es", "logs"}}, {{"es:logs", {"e"}}}, {}},
        {"one left with reports",
         {{"pg", "db"}, {"es", "logs"}},
         {{"pg:db", {"p"}}, {"es:logs", {"e"}}},
         {"p"}},
        {"one left without reports", {{"pg", "db"}, {"es", "logs"}}, {{"es:logs", {"e"}}}, {}},
        {"two left in attach order",
         {{"mysql", "shop"}, {"es", "logs"}, {"pg", "db"}},
         {{"pg:db", {"p"}}, {"mysql:shop", {"m1", "m2"}}},
         {"m1", "m2", "p"}},
    };
    for (const Case& c : cases) {
        AssistSession session;
        session.sources = c.sources;
        session.sourceReports = c.filed;
        // This value must be gone in all cases, which shows that the list is built anew and not
        // merely trimmed.
        session.databaseReports = {"stale"};
        session.detachSource("es");
        EXPECT_EQ(session.databaseReports, c.expected) << c.name;
    }
}

TEST(DetachSource, SourceThatAnsweredNothingKeepsTurnsAndBrief) {
    AssistSession session;
    session.sources = {{"pg", "db"}, {"es", "logs"}};
    session.turns = turnsNamed({"1", "2"});
    // No turn is tagged es:logs, so detaching it removes no turns, and the brief cannot be
    // repeating anything from it.
    session.turnSources = {{"pg:db"}, {"pg:db"}};
    session.compactedBrief = "brief";
    session.detachSource("es");
    EXPECT_EQ(session.turns.size(), 2);
    EXPECT_EQ(session.compactedBrief, QString("brief"));
}

TEST(DetachSource, LastSourceBringsSetAsideTurnsBack) {
    AssistSession session;
    session.logSessionKey = "KEY";
    session.sources = {{"pg", "db"}};
    session.turns = turnsNamed({"f1", "f2", "q", "a"});
    session.turnSources = {{"files"}, {"files"}, {"pg:db"}, {"pg:db"}};
    session.asideTurns = 2;
    session.asideBrief = "files brief";
    session.asideBriefTurns = 6;
    session.asideKey = "KEY";
    session.agentState = "state";
    session.sourceReports.insert("pg:db", {"r"});
    session.databaseReports = {"r"};

    session.detachSource("pg");
    EXPECT_TRUE(session.sources.isEmpty());
    // The pair q and a came from pg:db and goes with it; the two file turns set aside earlier
    // remain.
    EXPECT_EQ(session.turns, turnsNamed({"f1", "f2"}));
    // The brief set aside returns to its normal place with its count of 6, and the fields that
    // held it are then emptied. If asideTurns stayed at 2, attaching a source later could hide f1
    // and f2.
    EXPECT_EQ(session.compactedBrief, QString("files brief"));
    EXPECT_EQ(session.compactedTurnCount, 6);
    EXPECT_EQ(session.asideTurns, 0);
    EXPECT_FALSE(session.asideBrief);
    EXPECT_EQ(session.asideBriefTurns, 0);
    EXPECT_FALSE(session.asideKey);
    EXPECT_TRUE(session.databaseReports.isEmpty());
    EXPECT_EQ(session.turnsSent(), turnsNamed({"f1", "f2"}));
    // Nothing remains attached, so this is no source change.
    EXPECT_EQ(session.agentState, QString("state"));
    EXPECT_FALSE(session.sourceEverUsed);
}

TEST(DetachSource, NewerBriefIsKeptAndForeignAsideIsDropped) {
    AssistSession session;
    session.logSessionKey = "KEY";
    session.sources = {{"pg", "db"}};
    session.compactedBrief = "newer";
    session.compactedTurnCount = 1;
    session.asideBrief = "older";
    session.asideBriefTurns = 4;
    session.asideKey = "KEY";
    session.detachSource("pg");
    // The session has no turns from pg, so its current brief survives the detaching, and an older
    // one set aside must not overwrite it.
    EXPECT_EQ(session.compactedBrief, QString("newer"));
    EXPECT_EQ(session.compactedTurnCount, 1);

    AssistSession foreign;
    foreign.logSessionKey = "KEY";
    foreign.sources = {{"pg", "db"}};
    foreign.asideBrief = "older";
    foreign.asideBriefTurns = 4;
    foreign.asideKey = "OTHER";
    foreign.detachSource("pg");
    // The brief was set aside under another log session, so it does not come back, but its key is
    // cleared all the same.
    EXPECT_FALSE(foreign.compactedBrief);
    EXPECT_FALSE(foreign.asideKey);
}

TEST(DetachKnowledge, Table) {
    struct Case {
        const char* name;
        std::optional<QStringList> knowledge;
        std::optional<QString> detached;
        QStringList automatic;
        bool shrank;
        QStringList after;
        bool marked;
    };
    // An absent knowledge list means that the automatic names apply, and an absent name means that
    // all are detached. The result tells whether a name was really removed: taking "A" from an
    // explicit {"C"} gives false, and the automatic names play no part.
    const Case cases[] = {
        {"all, absent list, no automatic", std::nullopt, std::nullopt, {}, false, {}, false},
        {"unknown name starts from automatic",
         std::nullopt,
         QString("Wiki"),
         {"A", "B"},
         false,
         {"A", "B"},
         true},
        {"one of the automatic", std::nullopt, QString("A"), {"A", "B"}, true, {"B"}, true},
        {"explicit list wins over automatic", QStringList{"C"}, QString("A"), {"A", "B"}, false, {"C"}, true},
        {"last name", QStringList{"C"}, QString("C"), {}, true, {}, false},
        {"all of an explicit list", QStringList{"C", "D"}, std::nullopt, {"A"}, true, {}, false},
    };
    for (const Case& c : cases) {
        AssistSession session;
        session.knowledge = c.knowledge;
        session.agentState = "state";
        EXPECT_EQ(session.detachKnowledge(c.detached, c.automatic), c.shrank) << c.name;
        // Even an absent list is an explicit one after the call, possibly empty. Checked before it
        // is dereferenced on the next line.
        ASSERT_TRUE(session.knowledge) << c.name;
        EXPECT_EQ(*session.knowledge, c.after) << c.name;
        EXPECT_EQ(session.sourceEverUsed, c.marked) << c.name;
        // The agent state is dropped in the cases where names remain, even if none was removed,
        // and kept where the list ends up empty. It follows the same condition as sourceEverUsed.
        EXPECT_EQ(session.agentState.has_value(), !c.marked) << c.name;
    }
}

// Clear starts the conversation over under a new log session, keeping what it reads and how it shows it.
TEST(ClearedCopy, KeepsTheSelectionSourcesAndSwitchesAndDropsTheConversation) {
    // Designated initializers must follow the order in which the struct declares its members. The
    // values differ from those of an empty session, so that a dropped one shows; sourceEverUsed is
    // false because the copy is expected to set it.
    AssistSession full{
        .logSessionKey = "old",
        .selectedText = "the selection",
        .openingAnswer = "the explanation",
        .turns = turnsNamed({"q", "a"}),
        .compactedBrief = "brief",
        .compactedTurnCount = 4,
        .sourceStatuses = {{"pg", AssistSourceStatus{"pg", "prod", "ok", "", true, std::nullopt}}},
        .sources = {{"pg", "prod"}},
        .knowledge = QStringList{"docs"},
        .sourceEverUsed = false,
        .webSearchOff = true,
        .agentState = "state",
        .addedFiles = {{"notes.txt", "text"}},
        .pendingWebItems = {PendingWebApproval{"w1", "search", "Search the web", std::nullopt, std::nullopt}},
        .pendingWebQuestion = "pending?",
        .webApprovals = {{"w0", true, std::nullopt}},
        .databaseReports = {"report"},
        .sourceReports = {{"pg:prod", {"report"}}},
        .turnSources = {{"pg:prod"}},
        .lastSources = {{"pg", "prod"}},
        .showsReasoning = true,
        .requestHistory = {{"id", "q", "completed", std::nullopt}},
        .askedWithFiles = true,
        .asideTurns = 2,
        .asideBrief = "aside",
        .asideBriefTurns = 1,
        .asideKey = "old",
    };
    // Returns a new session and leaves the old one alone, so the checks below can compare the two.
    const AssistSession cleared = full.clearedCopy("new");
    EXPECT_EQ(cleared.logSessionKey, "new");
    // Kept.
    EXPECT_EQ(cleared.selectedText, full.selectedText);
    EXPECT_EQ(cleared.openingAnswer, full.openingAnswer);
    EXPECT_EQ(cleared.sourceStatuses, full.sourceStatuses);
    EXPECT_EQ(cleared.sources, full.sources);
    EXPECT_EQ(cleared.knowledge, full.knowledge);
    EXPECT_TRUE(cleared.showsReasoning);
    EXPECT_TRUE(cleared.askedWithFiles);
    EXPECT_EQ(cleared.asideTurns, 2);
    EXPECT_EQ(cleared.asideBrief, "aside");
    EXPECT_EQ(cleared.asideBriefTurns, 1);
    // The key stays "old" while the log session is now "new". As TurnsSent shows, keys that differ
    // put the count of 2 out of force, so it will not hide turns of the new conversation.
    EXPECT_EQ(cleared.asideKey, "old");
    // What is attached counts as used.
    EXPECT_TRUE(cleared.sourceEverUsed);
    // Dropped.
    EXPECT_TRUE(cleared.turns.isEmpty());
    EXPECT_EQ(cleared.compactedBrief, std::nullopt);
    EXPECT_EQ(cleared.compactedTurnCount, 0);
    // The web search switch is reset here, whereas saving and reopening a conversation keeps it.
    EXPECT_FALSE(cleared.webSearchOff);
    EXPECT_EQ(cleared.agentState, std::nullopt);
    EXPECT_TRUE(cleared.addedFiles.isEmpty());
    EXPECT_TRUE(cleared.pendingWebItems.isEmpty());
    EXPECT_EQ(cleared.pendingWebQuestion, std::nullopt);
    EXPECT_TRUE(cleared.webApprovals.isEmpty());
    EXPECT_TRUE(cleared.databaseReports.isEmpty());
    EXPECT_TRUE(cleared.sourceReports.isEmpty());
    EXPECT_TRUE(cleared.turnSources.isEmpty());
    EXPECT_TRUE(cleared.lastSources.isEmpty());
    EXPECT_TRUE(cleared.requestHistory.isEmpty());

    // Nothing attached, or an empty knowledge list: not used.
    full.sources.clear();
    full.knowledge = QStringList{};
    full.sourceEverUsed = true;
    // The flag was true and comes out false, so it is worked out from what is attached and not
    // copied.
    EXPECT_FALSE(full.clearedCopy("next").sourceEverUsed);
}

}  // namespace
}  // namespace request_bookkeeping_test
}  // namespace quenmar
