/*
 * Types source commands such as "/pg prod" into a conversation and checks the note that answers,
 * the sources the session holds afterwards and the effects on catalogue, chips and saves. A
 * connection the catalogue lists is handled at once; an unlisted one waits for a reload through an
 * "extensions" run and is then looked up again. Tests either let a fake engine answer on its own
 * thread, or hold the run in mainExtensions and finish it by hand, so that they can change or
 * destroy things while a command is suspended.
 */
#include "SourceCommandsFixture.h"
#include "app/engine/EngineEnvironment.h"
#include "app/engine/EngineTestSupport.h"
#include "app/engine/ExtensionFailure.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

// Closes the note of a successful attach or switch. The tests compare whole notes, so a change of
// wording in the application has to be repeated here.
const QString investigation = QStringLiteral(
    "An investigation runs several queries, so a broad question, such as a root cause or anything spanning a "
    "whole day, takes considerably longer than a single answer. If one gives up before finishing, raise the "
    "timeout in Settings and reopen this window.");

// Builds the expected note for an attached source. The argument is the connection with its
// database, if one was given, and the command comes without its slash: mayRead("prod/sales", "pg")
// says that Quenmar may read prod/sales and that "/pg off" stops it.
QString mayRead(const QString& argument, const QString& command) {
    return "Quenmar may read " + argument +
           " while answering. Every query is shown here before its result is "
           "used. /" +
           command + " off stops it.\n\n" + investigation;
}

// Adds a wait for answers that arrive from another thread. Tests that finish their runs by hand
// through mainExtensions do without it.
class AssistSourceCommandsTest : public SourceCommandsFixture {
protected:
    // Waits for the conversation's window to show a bubble more than it had (the engine answers on its
    // own thread).
    void waitForBubbles(const AssistConversation& conversation, qsizetype count) {
        // The count is the total the window should hold, so a second wait in the same test passes
        // 2. When the 20 seconds run out the loop just ends, and the expectations after the call
        // report the failure instead of the test hanging.
        QDeadlineTimer deadline(20000);
        while (bubblesOf(conversation).size() < count && !deadline.hasExpired()) {
            // The answer is handed over to this thread through its event loop, so events must be
            // processed while waiting; the short sleep keeps the loop from spinning.
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        drain();
    }
};

// Runs each form of the command against a fresh conversation: usage, use, off and attach, with and
// without a session. The connections named for attaching are all in the catalogue, so every case
// is answered without a reload.
TEST_F(AssistSourceCommandsTest, TheArgumentDecidesThePath) {
    const QString addedFiles = QStringLiteral(
        "Remove the added files first. They can only be asked about without a system or knowledge source "
        "attached.");
    // Switching the database gives the same note as attaching "prod/sales" directly. The case
    // below only adds the line about the other source still being read.
    const QString notedSwitch = mayRead("prod/sales", "pg");
    struct Case {
        const char* name;
        QList<AssistSource> attached;  // of the session
        // Without a session the fields attached, withFile and after are not looked at; the check
        // is then that the command has not created a session.
        bool withSession;
        bool withFile;
        const char* text;
        QString note;
        QList<AssistSource> after;
    };
    // The upper-case inputs "/REDIS", "USE" and "OFF" show that command and keyword are matched
    // without regard to case. In the switch case {"pg", "prod"} becomes {"pg", "prod/sales"} in
    // its old place behind mysql, so the order of the sources is part of what is compared.
    const Case cases[] = {
        {"usage",
         {},
         true,
         false,
         "/pg",
         "/pg <connection>[/database] — Read PostgreSQL\nConfigured: prod, staging.",
         {}},
        {"usage without connections",
         {},
         true,
         false,
         "/REDIS",
         "/redis <connection> — Read Redis\nNone are configured yet — add one in Settings, under Extensions.",
         {}},
        {"use switches the database",
         {{"mysql", "shop"}, {"pg", "prod"}},
         true,
         false,
         "/pg USE sales",
         notedSwitch +
             "\n\nAlso reading shop. Each is asked separately and answers on its own. /sources lists them.",
         {{"mysql", "shop"}, {"pg", "prod/sales"}}},
        {"use without the connection",
         {{"mysql", "shop"}},
         true,
         false,
         "/pg use sales",
         "Attach one first: /pg <connection>, then /pg use <database>.",
         {{"mysql", "shop"}}},
        {"use without a session",
         {},
         false,
         false,
         "/pg use sales",
         "Attach one first: /pg <connection>, then /pg use <database>.",
         {}},
        {"use where the system has no databases",
         {},
         true,
         false,
         "/redis use x",
         "/redis reads everything from one connection; name x in the question instead.",
         {}},
        {"off with nothing attached", {}, true, false, "/pg off", "Nothing is attached.", {}},
        {"off without a session", {}, false, false, "/pg OFF", "Nothing is attached.", {}},
        {"off with another system attached",
         {{"mysql", "shop"}},
         true,
         false,
         "/pg off",
         "/pg is not attached. Still reading shop.",
         {{"mysql", "shop"}}},
        {"off detaches",
         {{"pg", "prod"}},
         true,
         false,
         "/pg off",
         "No longer reading prod. What it returned is no longer used; attach it again to start afresh.",
         {}},
        {"off with another left",
         {{"pg", "prod"}, {"mysql", "shop"}},
         true,
         false,
         "/pg off",
         "No longer reading prod. What it returned is no longer used; attach it again to start afresh. Still "
         "reading shop.",
         {{"mysql", "shop"}}},
        {"attach with added files", {}, true, true, "/pg prod", addedFiles, {}},
        {"attach", {}, true, false, "/pg prod", mayRead("prod", "pg"), {{"pg", "prod"}}},
        {"attach in a session-less chat", {}, false, false, "/pg prod", mayRead("prod", "pg"), {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto conversation = conversations->makeConversation();
        // Sources and files are put into the session directly, so no earlier command leaves a
        // bubble that would upset the count below.
        if (each.withSession) {
            conversation->session = AssistSession{};
            conversation->session->sources = each.attached;
            if (each.withFile) conversation->session->addedFiles = {{"a.txt", "text"}};
        }
        type(conversation, each.text);
        drain();
        // One command gives exactly one bubble. The assertion stops the test here, because the
        // next line indexes the list and would read past the end of an empty one.
        ASSERT_EQ(bubblesOf(*conversation).size(), 1);
        EXPECT_EQ(bubblesOf(*conversation)[0].role, MessageRole::note);
        EXPECT_EQ(lastBubble(*conversation), each.note) << qPrintable(lastBubble(*conversation));
        if (each.withSession) {
            EXPECT_EQ(conversation->session->sources, each.after);
        } else {
            // An attach in a chat without a session still shows its full note, yet leaves the
            // conversation without a session.
            EXPECT_FALSE(conversation->session);
        }
    }
    // The counter runs over all cases together, so a single reload in any of them would fail this.
    EXPECT_EQ(host.catalogueReloads, 0);
}

// The word use switches a database only when a name follows it. Alone it is taken as a connection
// name, which the catalogue does not list, so one reload is asked for before the note says so.
TEST_F(AssistSourceCommandsTest, PgUseAloneAttachesAConnectionNamedUse) {
    const auto chat = openChat();
    type(chat, "/pg use");
    drain();
    EXPECT_EQ(host.catalogueReloads, 1);
    EXPECT_EQ(lastBubble(*chat), "There is no PostgreSQL source called use. Configured: prod, staging.");
}

// Follows an unlisted connection through a reload answered by the fake engine, first with the name
// still missing and then with it found.
TEST_F(AssistSourceCommandsTest, AMissingConnectionReloadsTheCatalogueOnce) {
    test::FakeEngineRunner engine;
    QList<ExtensionDescription> fresh = host.catalogue;
    // The reply differs from the old catalogue both ways: prod is gone and prod-2 is new. That
    // shows whether a note was written from the old entry or the reloaded one.
    fresh[0].sources = {"staging", "prod-2"};
    engine.engine.setScript(
        test::FakeEngineScript().when({"extensions"}).out(catalogueReply(fresh).toUtf8()));
    host.catalogueRuns = engine.runner;
    const auto chat = chatWith({{"mysql", "shop"}});
    // Takes prod out of the current catalogue after the copy was made, so that "/pg prod/app"
    // finds nothing and has to reload.
    host.catalogue[0].sources = {"staging"};

    type(chat, "/pg prod/app");
    waitForBubbles(*chat, 1);
    EXPECT_EQ(engine.engine.runCount(), 1);
    EXPECT_EQ(host.catalogueReloads, 1);
    // The note names the connection, not the database, and the entry as the engine lists it now.
    EXPECT_EQ(lastBubble(*chat),
              "There is no PostgreSQL source called prod. Configured: staging, prod-2. Still reading shop.");
    // A connection still missing after the reload leaves the session's sources as they were,
    // although the catalogue itself has been replaced.
    EXPECT_EQ(chat->session->sources, (QList<AssistSource>{{"mysql", "shop"}}));
    EXPECT_EQ(host.catalogue, fresh);

    // A connection configured since the catalogue was read is attached after the reload.
    host.catalogue[0].sources = {"staging"};
    // The line above hides prod-2 again, otherwise the entry from the first reload would be found
    // and no second run would start.
    type(chat, "/pg prod-2/app");
    waitForBubbles(*chat, 2);
    EXPECT_EQ(engine.engine.runCount(), 2);
    EXPECT_EQ(chat->session->sources, (QList<AssistSource>{{"mysql", "shop"}, {"pg", "prod-2/app"}}));
    // Only the beginning is compared, since shop is attached as well and the note goes on after
    // this text.
    EXPECT_TRUE(lastBubble(*chat).startsWith(mayRead("prod-2/app", "pg")));
}

// Lets the reload fail and checks that the command can still answer from what it knew before.
TEST_F(AssistSourceCommandsTest, AFailedReloadLeavesTheOldEntry) {
    host.catalogueRuns = mainExtensions;
    const auto chat = openChat();
    type(chat, "/pg nowhere");
    // The run stays open until this line, so the command is suspended between typing and this
    // failure.
    answer({"extensions"}, ExtensionRunError(ExtensionFailure::failed("engine gone")));
    // The host's catalogue is empty after the failure, yet the note lists prod and staging. The
    // command must therefore keep the entry it found before the reload instead of looking it up in
    // the host again.
    EXPECT_TRUE(host.catalogue.isEmpty());
    EXPECT_EQ(lastBubble(*chat), "There is no PostgreSQL source called nowhere. Configured: prod, staging.");
}

// Compares the connection, the part before the slash. From prod/app to prod/sales it stays prod
// and the plain note is enough; from prod/sales to staging it changes, and the note adds that
// earlier questions are not carried over.
TEST_F(AssistSourceCommandsTest, SwitchedFromOnlyAcrossConnections) {
    const auto chat = chatWith({{"pg", "prod/app"}});
    type(chat, "/pg prod/sales");
    EXPECT_EQ(lastBubble(*chat), mayRead("prod/sales", "pg"));
    type(chat, "/pg staging");
    EXPECT_EQ(lastBubble(*chat),
              mayRead("staging", "pg") +
                  "\n\nSwitched from prod/sales: earlier questions are not carried to staging.");
    // A new attach replaces the source of the same command, so three of them leave one pg entry.
    EXPECT_EQ(chat->session->sources, (QList<AssistSource>{{"pg", "staging"}}));
}

// Checks the mode line that goes before the attach note and the tips that follow it.
TEST_F(AssistSourceCommandsTest, PrometheusNotesItsMode) {
    struct Case {
        std::optional<QByteArray> agentPath;
        std::optional<QByteArray> measurements;
        QString mode;
    };
    // The two settings work together: with neither the agent is used, with the path set to "1"
    // alone the reviewed measurements, and with measurements at "0" as well the model writes the
    // PromQL.
    const Case cases[] = {
        {std::nullopt, std::nullopt,
         "Mode: monitoring agent. The model chooses what to measure; Quenmar builds and runs every "
         "query.\n\n"},
        {"1", std::nullopt,
         "Mode: MySQL reviewed measurements (test). OS and replication checks are not supported in this "
         "pack.\n\n"},
        {"1", "0", "Mode: model-generated PromQL.\n\n"},
    };
    // Index 3 is the entry behind /prom in the fixture's catalogue, so reordering that list breaks
    // this test. Each tip becomes one bullet at the end of the note.
    host.catalogue[3].tips = QStringList{"Ask about error rates.", "Name a job."};
    for (const Case& each : cases) {
        // Both overrides live inside the loop body, so they end with their case before the next
        // one sets its own values.
        test::ScopedVariable agent(engine_variable::prometheusAgentPath, each.agentPath);
        test::ScopedVariable measurements(engine_variable::prometheusMySQLMeasurements, each.measurements);
        const auto chat = openChat();
        type(chat, "/prom metrics");
        EXPECT_EQ(lastBubble(*chat),
                  each.mode + mayRead("metrics", "prom") +
                      "\n\nGetting started with Prometheus:\n• Ask about error rates.\n• Name "
                      "a job.");
        chat->controller().closeOrCancel();
    }
    EXPECT_TRUE(queries->sourceStatusQueries.empty());  // only PostgreSQL reads a status
}

// Attaching a PostgreSQL source asks for its status, and the test answers through the recorded
// completion. The answer is stored in the session under the command, "pg".
TEST_F(AssistSourceCommandsTest, ThePostgresStatusIsReadAndHeldUntilItCame) {
    std::shared_ptr<AssistConversation> chat = openChat();
    type(chat, "/pg prod");
    ASSERT_EQ(queries->sourceStatusQueries.size(), 1u);
    EXPECT_EQ(queries->sourceStatusQueries[0].command, "pg");
    EXPECT_EQ(queries->sourceStatusQueries[0].name, "prod");
    AssistSourceStatus status;
    status.title = "ready";
    queries->sourceStatusQueries[0].completion(status);
    drain();
    EXPECT_EQ(chat->session->sourceStatuses.value("pg").title, "ready");

    // The read holds the conversation until its answer came, also when everybody else let go of it.
    type(chat, "/pg staging");
    // Observes the conversation without owning it. Once the list is cleared and the local pointer
    // reset, only the pending status read can keep it alive.
    const std::weak_ptr<AssistConversation> weak = chat;
    conversations->all.clear();
    chat.reset();
    drain();
    EXPECT_FALSE(weak.expired());
    // An answer without a status must release the conversation too, or a failed read would keep it
    // for good.
    queries->sourceStatusQueries[1].completion(std::nullopt);
    drain();
    EXPECT_TRUE(weak.expired());
}

// Usage, attach and off each have to refresh the chips, save once and ask for the web status,
// whichever way the command ends.
TEST_F(AssistSourceCommandsTest, EveryPathEndsWithTheChipsAndASave) {
    const auto chat = openChat();
    // Saves are compared with this starting value, so those made while the chat was opened do not
    // count.
    const int saves = keeper->saves;
    // Chips that do not match the session: each path sets them again from it.
    const auto stale = [&](const std::shared_ptr<AssistConversation>& conversation) {
        windowOf(*conversation).setChips({}, {"stale"}, {}, {}, {}, {});
    };
    stale(chat);
    type(chat, "/pg");
    EXPECT_TRUE(windowOf(*chat).chipState().attached.isEmpty());
    type(chat, "/pg prod");
    EXPECT_EQ(windowOf(*chat).chipState().attached, QStringList{"prod"});
    stale(chat);
    type(chat, "/pg off");
    EXPECT_TRUE(windowOf(*chat).chipState().attached.isEmpty());
    // One save for each of the three commands, "/pg" alone included although it changes no source.
    EXPECT_EQ(keeper->saves, saves + 3);
    EXPECT_EQ(queries->webStatusQueries.size(), 3u);

    // A standalone selection-task window is never saved; one without a session refreshes nothing.
    const auto standalone = conversations->makeConversation();
    standalone->isStandalone = true;
    stale(standalone);
    type(standalone, "/pg prod");
    EXPECT_EQ(keeper->saves, saves + 3);
    // There is no session to set the chips from, so the stale one stays.
    EXPECT_EQ(windowOf(*standalone).chipState().attached, QStringList{"stale"});
}

// Suspends two commands of one conversation at the same time and finishes them in reverse order.
TEST_F(AssistSourceCommandsTest, TwoAttachesSuspendedAtReloadsBothLand) {
    host.catalogueRuns = mainExtensions;
    // Both entries are emptied so that each command misses its connection and starts a reload of
    // its own.
    host.catalogue[0].sources = {};
    host.catalogue[1].sources = {};
    const auto chat = openChat();
    type(chat, "/pg prod");
    type(chat, "/mysql shop");
    ASSERT_EQ(runsOf({"extensions"}).size(), 2u);
    QList<ExtensionDescription> fresh = host.catalogue;
    fresh[0].sources = {"prod"};
    fresh[1].sources = {"shop"};
    // The later reload answers first; each attach reads the session as it is when it resumes.
    mainExtensions->finish(runsOf({"extensions"})[1], catalogueReply(fresh));
    drain();
    mainExtensions->finish(runsOf({"extensions"})[0], catalogueReply(fresh));
    drain();
    // The order shows who landed first: shop with the second run, then prod behind it. Had /pg
    // written back the sources it saw when typed, shop would be lost.
    EXPECT_EQ(chat->session->sources, (QList<AssistSource>{{"mysql", "shop"}, {"pg", "prod"}}));
    EXPECT_TRUE(
        lastBubble(*chat).endsWith("\n\nAlso reading shop. Each is asked separately and answers on its "
                                   "own. /sources lists them."));
}

// Destroys the controller while an attach waits for its reload; the late answer must then find
// nothing to act on.
TEST_F(AssistSourceCommandsTest, NothingHappensWhenTheOwnerWentDuringTheReload) {
    host.catalogueRuns = mainExtensions;
    const auto chat = openChat();
    type(chat, "/pg elsewhere");
    type(chat, "/pg use sales");  // a database switch without a connection answers at once
    // The switch has already left its bubble, so the check compares with this count and not with
    // an empty transcript.
    const qsizetype bubbles = bubblesOf(*chat).size();
    controller.reset();
    answer({"extensions"}, catalogueReply(host.catalogue));
    EXPECT_EQ(bubblesOf(*chat).size(), bubbles);
}

TEST_F(AssistSourceCommandsTest, AConversationGoneDuringTheReloadIsLeftAlone) {
    host.catalogueRuns = mainExtensions;
    std::shared_ptr<AssistConversation> chat = openChat();
    // Keeps the window alive beyond its conversation, so that its transcript can still be read
    // after the late answer.
    const std::shared_ptr<AssistWindowController> window = windows.back();
    type(chat, "/pg elsewhere");
    conversations->all.clear();
    chat.reset();
    answer({"extensions"}, catalogueReply(host.catalogue));
    EXPECT_TRUE(window->transcript().isEmpty());
}

}  // namespace
}  // namespace quenmar::testing
