/*
 * Checks what a session keeps and what it forgets as systems and knowledge are attached, replaced
 * and detached. The tables that use a session build a new one for each row, so no row depends on
 * an earlier one. The session holds related facts in places that have to agree: `turns` with
 * `turnSources` by index, and `databaseReports`, one list for the whole conversation, with
 * `sourceReports`, filed under a source's key. Two tests run longer sequences instead, where the
 * result depends on the order of attaching, recording and detaching.
 */
#include "app/engine/AssistSession.h"
#include "app/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::ScopedVariable;

// Each turn gets the role "user", so the tests tell turns apart by content alone.
QList<AssistTurn> turnsNamed(std::initializer_list<const char*> contents) {
    QList<AssistTurn> turns;
    for (const char* content : contents) turns.append(AssistTurn{"user", content});
    return turns;
}

AssistSourceStatus statusOf(const char* command, const char* name) {
    return AssistSourceStatus{command, name, "Up", "fine", true, std::nullopt};
}

// A conversation that read "pg" db1/orders: one turn answered from it, one from nothing.
AssistSession readingOrders() {
    AssistSession session;
    session.logSessionKey = "KEY";
    session.sources = {{"pg", "db1/orders"}};
    // Statuses and `lastSources` are keyed by the command alone, reports by command and name
    // together: "pg" here, "pg:db1/orders" below.
    session.sourceStatuses.insert("pg", statusOf("pg", "db1/orders"));
    session.turns = turnsNamed({"from orders", "plain"});
    // One entry for each turn, in the same order: the first turn drew on pg:db1/orders, the second
    // on nothing. Forgetting a server finds the turns to remove through this list.
    session.turnSources = {{"pg:db1/orders"}, {}};
    session.compactedBrief = "brief";
    session.compactedTurnCount = 3;
    session.requestHistory = {AssistRequestRecord{"1", "q", "completed", std::nullopt}};
    // The same report is filed here and stands in the common list, so a case can tell whether
    // dropping a filed report takes it out of both.
    session.sourceReports.insert("pg:db1/orders", {"orders report"});
    session.databaseReports = {"orders report"};
    session.lastSources.insert("pg", "db1/orders");
    session.agentState = "state";
    return session;
}

// The letters in the case names tell the situations apart: in A no source is attached, in B the
// new source has the command of one already attached and takes its place, and in C it has another
// command and is added beside the first.
TEST(AttachSource, Cases) {
    using Reports = QMap<QString, QStringList>;
    // Starting from readingOrders(), changed by `before`; what is expected defaults to what it held.
    struct Case {
        const char* name = "";
        std::function<void(AssistSession&)> before = [](AssistSession&) {};
        AssistSource attached = {};
        QList<AssistSource> sources = {};
        QList<AssistTurn> turns = turnsNamed({"from orders", "plain"});
        std::optional<QString> brief = "brief";
        qsizetype requests = 1;
        QStringList databaseReports = {"orders report"};
        Reports sourceReports = {{"pg:db1/orders", {"orders report"}}};
        QStringList statuses = {"pg"};
    };
    // For "pg", going from db1/orders to db1/billing changes only the part after the slash:
    // requests, reports and status go, while turns and brief stay. Going to db2/orders changes the
    // part before it, so the turn marked pg:db1/orders goes as well, which leaves "plain", and the
    // brief goes as a whole.
    const Case cases[] = {
        {.name = "B: the same connection again changes nothing",
         .attached = {"pg", "db1/orders"},
         .sources = {{"pg", "db1/orders"}}},
        {.name = "B: another database on the same server keeps the turns",
         .attached = {"pg", "db1/billing"},
         .sources = {{"pg", "db1/billing"}},
         .requests = 0,
         .databaseReports = {},
         .sourceReports = {},
         .statuses = {}},
        {.name = "B: another server forgets the turns and the brief",
         .attached = {"pg", "db2/orders"},
         .sources = {{"pg", "db2/orders"}},
         .turns = turnsNamed({"plain"}),
         .brief = std::nullopt,
         .requests = 0,
         .databaseReports = {},
         .sourceReports = {},
         .statuses = {}},
        {.name = "B with two systems: reports of the others remain",
         .before =
             [](AssistSession& session) {
                 // With "es" attached too, moving pg to db2 takes only what is filed under
                 // pg:db1/orders out of the common list: "orders report" goes and "logs report"
                 // stays. The new pg source takes the place of the old one, ahead of "es".
                 session.sources.append(AssistSource{"es", "logs"});
                 session.sourceReports.insert("es:logs", {"logs report"});
                 session.databaseReports = {"orders report", "logs report"};
             },
         .attached = {"pg", "db2/orders"},
         .sources = {{"pg", "db2/orders"}, {"es", "logs"}},
         .turns = turnsNamed({"plain"}),
         .brief = std::nullopt,
         .requests = 0,
         .databaseReports = {"logs report"},
         .sourceReports = {{"es:logs", {"logs report"}}},
         .statuses = {}},
        {.name = "C: a second system files the first one's reports",
         .before = [](AssistSession& session) { session.sourceReports.clear(); },
         .attached = {"es", "logs"},
         .sources = {{"pg", "db1/orders"}, {"es", "logs"}}},
        {.name = "C: reports already filed stay as they are",
         .before = [](AssistSession& session) { session.sourceReports.insert("pg:db1/orders", {"filed"}); },
         .attached = {"es", "logs"},
         .sources = {{"pg", "db1/orders"}, {"es", "logs"}},
         .sourceReports = {{"pg:db1/orders", {"filed"}}}},
        {.name = "A: the connection last used keeps its requests and takes its reports",
         .before =
             [](AssistSession& session) {
                 // With nothing attached, `lastSources` still says that pg was on db1/orders, so
                 // attaching that pair goes on from there. The request stays, and the filed
                 // "orders report" replaces "other" in the common list.
                 session.sources.clear();
                 session.databaseReports = {"other"};
             },
         .attached = {"pg", "db1/orders"},
         .sources = {{"pg", "db1/orders"}}},
        {.name = "A: the connection last used without filed reports keeps the reports",
         .before =
             [](AssistSession& session) {
                 // Here nothing is filed under pg:db1/orders, so there is nothing to take over:
                 // the common list stays at "kept" and is not filed either.
                 session.sources.clear();
                 session.sourceReports.clear();
                 session.databaseReports = {"kept"};
             },
         .attached = {"pg", "db1/orders"},
         .sources = {{"pg", "db1/orders"}},
         .databaseReports = {"kept"},
         .sourceReports = {}},
        {.name = "A: any other connection empties requests and reports",
         .before = [](AssistSession& session) { session.sources.clear(); },
         .attached = {"pg", "db1/billing"},
         .sources = {{"pg", "db1/billing"}},
         .requests = 0,
         .databaseReports = {}},
    };
    for (const Case& c : cases) {
        AssistSession session = readingOrders();
        c.before(session);
        // False leaves out setting file turns aside, which has a test of its own below.
        session.attachSource(c.attached, false);
        EXPECT_TRUE(session.sourceEverUsed) << c.name;
        // Dropped in each case, even when the same connection is attached again and the turns,
        // requests and reports all stay.
        EXPECT_FALSE(session.agentState) << c.name;
        EXPECT_EQ(session.lastSources.value(c.attached.command), c.attached.name) << c.name;
        EXPECT_EQ(session.sources, c.sources) << c.name;
        EXPECT_EQ(session.turns, c.turns) << c.name;
        EXPECT_EQ(session.compactedBrief, c.brief) << c.name;
        // The count goes with the brief: 3 while there is one, 0 once it is gone. Left behind, it
        // would speak of turns covered by a brief that no longer exists.
        EXPECT_EQ(session.compactedTurnCount, c.brief ? 3 : 0) << c.name;
        EXPECT_EQ(session.requestHistory.size(), c.requests) << c.name;
        EXPECT_EQ(session.databaseReports, c.databaseReports) << c.name;
        EXPECT_EQ(session.sourceReports, c.sourceReports) << c.name;
        EXPECT_EQ(session.sourceStatuses.keys(), c.statuses) << c.name;
    }
}

TEST(AttachSource, FirstSystemsReportsComeBackWhenTheSecondLeaves) {
    AssistSession session;
    session.attachSource({"pg", "db"}, false);
    session.recordReports({"from pg"}, {});
    session.sourceReports.clear();  // as after a reply that filed nothing by source
    // Nothing is filed for pg at this point, so this attach has to file "from pg" under it while
    // pg is still the only system. Afterwards the common list mixes both systems, and detaching
    // "es" must leave just the first one's report.
    session.attachSource({"es", "logs"}, false);
    session.recordReports({"from pg", "from es"}, {AssistSourceReports{"es", "logs", {"from es"}}});
    session.detachSource("es");
    EXPECT_EQ(session.databaseReports, QStringList{"from pg"});
}

TEST(AttachSource, FilesApartSetsFileTurnsAsideUntilTheLastDetach) {
    AssistSession session;
    session.logSessionKey = "KEY";
    session.turns = turnsNamed({"about the file", "answer"});
    session.turnSources = {{"files"}, {"files"}};
    session.compactedBrief = "files brief";
    session.compactedTurnCount = 4;
    session.requestHistory = {AssistRequestRecord{"1", "q", "completed", std::nullopt}};
    session.lastSources.insert("pg", "db");

    // Works on a copy, so that the original still has its file turns in place for the attach with
    // true below.
    AssistSession kept = session;
    kept.attachSource({"pg", "db"}, false);
    EXPECT_EQ(kept.turnsSent().size(), 2);
    EXPECT_EQ(kept.compactedBrief, QString("files brief"));

    session.attachSource({"pg", "db"}, true);
    // The turns stay in `turns`, and `asideTurns` says how many of them turnsSent() holds back.
    // The brief, its count of 4 and the session key are noted in the aside fields, while the
    // current brief is cleared and its count set to 0.
    EXPECT_EQ(session.asideTurns, 2);
    EXPECT_EQ(session.asideBrief, QString("files brief"));
    EXPECT_EQ(session.asideBriefTurns, 4);
    EXPECT_EQ(session.asideKey, QString("KEY"));
    EXPECT_FALSE(session.compactedBrief);
    EXPECT_EQ(session.compactedTurnCount, 0);
    EXPECT_TRUE(session.requestHistory.isEmpty());
    EXPECT_EQ(session.turns.size(), 2);  // kept, but not sent
    EXPECT_TRUE(session.turnsSent().isEmpty());

    // When pg leaves, "es" is still attached, so the file turns stay aside. Only detaching "es",
    // the last system, brings back both turns and the brief with its count.
    session.attachSource({"es", "logs"}, true);
    session.detachSource("pg");
    EXPECT_TRUE(session.turnsSent().isEmpty());
    session.detachSource("es");
    EXPECT_EQ(session.turnsSent(), turnsNamed({"about the file", "answer"}));
    EXPECT_EQ(session.compactedBrief, QString("files brief"));
    EXPECT_EQ(session.compactedTurnCount, 4);
}

TEST(ConnectionLeftBehind, Table) {
    // Only an attached source with the same command can be left behind, so adding "mysql" beside
    // "es" gives nothing. For "pg" the part before the slash decides: db1 to db1/orders is the
    // same server, db1/orders to db2/orders is not. For "mysql" the change from a/x to a/y is
    // already enough.
    const struct {
        QList<AssistSource> attached;
        AssistSource added;
        std::optional<AssistSource> expected;
    } cases[] = {
        {{}, {"pg", "db1/orders"}, std::nullopt},
        {{{"pg", "db1/orders"}}, {"pg", "db1/orders"}, std::nullopt},
        {{{"pg", "db1/orders"}}, {"pg", "db1/billing"}, std::nullopt},
        {{{"pg", "db1/orders"}}, {"pg", "db2/orders"}, AssistSource{"pg", "db1/orders"}},
        {{{"pg", "db1"}}, {"pg", "db1/orders"}, std::nullopt},
        {{{"es", "logs"}, {"mysql", "a/x"}}, {"mysql", "a/y"}, AssistSource{"mysql", "a/x"}},
        {{{"es", "logs"}}, {"mysql", "shop"}, std::nullopt},
    };
    for (const auto& c : cases) {
        AssistSession session;
        session.sources = c.attached;
        EXPECT_EQ(session.connectionLeftBehind(c.added), c.expected) << c.added.key().toStdString();
    }
}

TEST(ReplaceKnowledge, Table) {
    // A report is plain text, and the entry it was read from is named only in this opening phrase.
    // Dropping "Wiki" has to recognise its reports by that.
    const QString fromWiki = "documentation (not a reading of this server), from Wiki, page 3";
    const QString fromDocs = "documentation (not a reading of this server), from Docs, page 1";
    const struct {
        const char* name;
        // Absent is not the same as empty: without a list, the automatic names count as the
        // previous choice. With "Wiki" and "Docs" automatic and only "Docs" given, "Wiki" is
        // returned as dropped.
        std::optional<QStringList> knowledge;
        QStringList names;
        QStringList automatic;
        bool attached;
        QStringList dropped;
        QStringList stored;
        // In these rows the conversation starts over when the set of names changes and no system
        // is attached. A new order or a repeated name alone is no change, and with a system
        // attached the turns and the brief stay.
        bool startedOver;
        QStringList reports;
    } cases[] = {
        {"reorder is no change",
         QStringList{"Wiki", "Docs"},
         {"Docs", "Wiki"},
         {},
         false,
         {},
         {"Docs", "Wiki"},
         false,
         {fromWiki, fromDocs, "db"}},
        {"repeat stored once",
         QStringList{"Wiki"},
         {"Wiki", "Docs", "Wiki"},
         {},
         false,
         {},
         {"Wiki", "Docs"},
         true,
         {}},
        {"automatic names stand in for an absent list",
         std::nullopt,
         {"Docs"},
         {"Docs"},
         false,
         {},
         {"Docs"},
         false,
         {fromWiki, fromDocs, "db"}},
        {"dropping with no system starts over",
         QStringList{"Wiki", "Docs"},
         {"Docs"},
         {},
         false,
         {"Wiki"},
         {"Docs"},
         true,
         {}},
        {"dropping with a system removes its reports",
         std::nullopt,
         {"Docs"},
         {"Wiki", "Docs"},
         true,
         {"Wiki"},
         {"Docs"},
         false,
         {fromDocs, "db"}},
        {"emptying the list", QStringList{"Wiki"}, {}, {}, true, {"Wiki"}, {}, false, {fromDocs, "db"}},
    };
    for (const auto& c : cases) {
        AssistSession session;
        session.knowledge = c.knowledge;
        if (c.attached) session.sources = {{"pg", "db"}};
        session.turns = turnsNamed({"q", "a"});
        session.turnSources = {{}, {}};
        session.compactedBrief = "brief";
        session.databaseReports = {fromWiki, fromDocs, "db"};
        session.sourceReports.insert("pg:db", {fromWiki, "db"});
        session.agentState = "state";

        EXPECT_EQ(session.replaceKnowledge(c.names, c.automatic), c.dropped) << c.name;
        // An emptied list is stored as empty, not as absent, since an absent one would let the
        // automatic names stand in again.
        EXPECT_EQ(session.knowledge, std::optional<QStringList>(c.stored)) << c.name;
        // Follows the stored names here: emptying the list leaves it false although "pg" is among
        // the sources.
        EXPECT_EQ(session.sourceEverUsed, !c.stored.isEmpty()) << c.name;
        EXPECT_EQ(session.turns.isEmpty(), c.startedOver) << c.name;
        EXPECT_EQ(session.turnSources.isEmpty(), c.startedOver) << c.name;
        EXPECT_EQ(session.compactedBrief.has_value(), !c.startedOver) << c.name;
        EXPECT_EQ(session.databaseReports, c.reports) << c.name;
        // The reports filed under pg:db must lose the dropped entry's text too, or it could return
        // to the common list from there.
        if (c.attached) {
            const QStringList expected =
                c.dropped.contains("Wiki") ? QStringList{"db"} : QStringList{fromWiki, "db"};
            EXPECT_EQ(session.sourceReports.value("pg:db"), expected) << c.name;
        }
    }
}

TEST(AddedFilesApart, ReadFromTheEnvironmentOnEveryUse) {
    const struct {
        std::optional<QByteArray> value;
        // Only "0", "no", "off" and "false" turn it off, in either case and with spaces or tabs
        // around them. A line break is not trimmed, so "off\n" leaves it on, as do an unset and an
        // empty variable.
        bool on;
    } cases[] = {
        {std::nullopt, true}, {"", true},    {"yes", true},    {"1", true},     {"0", false},
        {" Off\t", false},    {"NO", false}, {"false", false}, {"off\n", true}, {"of f", true},
    };
    for (const auto& c : cases) {
        // The value changes from pass to pass within one process, so an answer remembered from the
        // first call would fail here.
        ScopedVariable variable("QUENMAR_ADDED_FILES_APART", c.value);
        EXPECT_EQ(AssistSession::addedFilesApart(), c.on) << c.value.value_or("(unset)").toStdString();
    }
}

}  // namespace
}  // namespace quenmar
