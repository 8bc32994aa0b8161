// The Confluence session through real engine processes (the scripted fake): what reaches the engine's
// standard input and environment, Stop on an engine that ignores it, and a session that goes away before
// its engine started.

#include "ConfluenceSessionFixture.h"

#include "support/GTestQtPrinters.h"
#include "support/WatchedExtensionRuns.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using Session = KnowledgeConfluenceSession;
using Form = KnowledgeConfluenceForm;

// The variable holds one JSON object that maps a connection name to its secret. If it is unset or
// unreadable the result is an empty object, so a check that a name is missing also passes when the
// variable was never set.
QJsonObject secretsOf(const FakeEngineRun& run) {
    return QJsonDocument::fromJson(
               run.environment.value(QStringLiteral("QUENMAR_CONNECTION_SECRETS")).toUtf8())
        .object();
}

Form addForm() {
    Form form = ConfluenceSessionFixture::addForm();
    // The trailing blank is deliberate: it shows that the token reaches both the engine and the
    // secret store untrimmed.
    form.secret = QStringLiteral("typed token ");
    return form;
}

TEST(KnowledgeConfluenceSession, ATypedTokenGoesOnStandardInputAndIsKeptOnlyAfterPagesWereRead) {
    FakeEngineRunner fake;
    // The add run stops at the gate file after its first progress line, which gives the test a
    // moment where pages are being read but no result exists. The import run then finishes what
    // the partial result left open.
    fake.engine.setScript(
        FakeEngineScript()
            .when({"knowledge", "add", "..."})
            .readInput()
            .out(R"({"type":"progress","stage":"confluence","done":1,"of":2})"
                 "\n")
            .waitForFile(fake.engine.path("gate"))
            .out(R"({"type":"result","outcome":"partial","installed":true,"stillNotRead":{"pages":1}})"
                 "\n")
            .when({"knowledge", "import", "..."})
            .readInput()
            .out(R"({"type":"result","outcome":"done","installed":true})"));
    Session session(Session::Kind::add(), fake.runner, addForm());
    session.startIndex();
    ASSERT_TRUE(waitUntil([&] { return session.progress().has_value(); }));
    EXPECT_TRUE(fake.secrets->saves.isEmpty()) << "nothing is kept while pages are read";
    fake.engine.open(QStringLiteral("gate"));
    ASSERT_TRUE(waitUntil([&] { return session.phase().isEditing(); }));
    // A partial outcome is enough to keep the token, since the collection was installed. The form
    // gives up its copy at the same time.
    EXPECT_EQ(fake.secrets->values.value(QStringLiteral("kbwiki/docs")), "typed token ");
    EXPECT_TRUE(session.form().secret.isEmpty());

    ASSERT_TRUE(session.canContinue());
    session.continueRun();
    ASSERT_TRUE(waitUntil([&] { return session.phase().isEditing(); }));
    // The import result has neither page counts nor sections, hence "nothing read" and 0.
    EXPECT_EQ(session.message(), "docs now has pages: nothing read; 0 sections in all.");

    const QList<FakeEngineRun> engineRuns = fake.engine.runs();
    ASSERT_EQ(engineRuns.size(), 2);
    const FakeEngineRun& add = engineRuns[0];
    EXPECT_FALSE(add.arguments.join(QLatin1Char(' ')).contains(QStringLiteral("typed token")));
    EXPECT_EQ(add.input, QByteArray("typed token "));
    // During the add run the token was not stored yet, so standard input is its only way in. The
    // later import gets it from the store through the environment and has nothing on its input.
    EXPECT_FALSE(secretsOf(add).contains(QStringLiteral("kbwiki/docs")));
    const FakeEngineRun& import = engineRuns[1];
    EXPECT_EQ(import.arguments, (QStringList{"knowledge", "import", "docs", "--token-handed", "--json"}));
    EXPECT_EQ(import.input, QByteArray()) << "no standard input";
    EXPECT_EQ(secretsOf(import).value(QStringLiteral("kbwiki/docs")).toString(), "typed token ");
}

TEST(KnowledgeConfluenceSession, StopOnAnEngineThatIgnoresItIsBackToEditingSoon) {
    FakeEngineRunner fake;
    fake.engine.setScript(
        FakeEngineScript().whenAny().ignoreTerm().touch(fake.engine.path("started")).hang());
    Session session(Session::Kind::add(), fake.runner, addForm());
    session.listSpaces();
    ASSERT_TRUE(fake.engine.waitFor(QStringLiteral("started")));
    settle();
    QElapsedTimer stopping;
    stopping.start();
    session.stop();
    ASSERT_TRUE(waitUntil([&] { return session.phase().isEditing(); }));
    EXPECT_LT(stopping.elapsed(), 3000);
    EXPECT_EQ(session.message(), "Stopped.");
    ASSERT_EQ(fake.engine.runs().size(), 1);
    // Being back in editing is not enough: the process itself must be gone too, although it
    // ignored the request.
    EXPECT_TRUE(waitUntilEnded(fake.engine.runs()[0].pid));
}

TEST(KnowledgeConfluenceSession, ASessionReleasedBeforeItsEngineStartedLeavesNoEngineRunning) {
    FakeEngineRunner fake;
    // An engine that never ends by itself; streamed runs have no time bound.
    fake.engine.setScript(FakeEngineScript().whenAny().hang());
    Collected<bool> ended;  // outlives the runs, whose hook adds to it
    auto runs = std::make_shared<quenmar::testing::WatchedExtensionRuns>(fake.runner);
    runs->onStreamedRunEnded = [&ended] { ended.add(true); };
    auto session = std::make_unique<Session>(Session::Kind::add(), runs, addForm());
    session->listSpaces();
    // The session is destroyed straight after asking for the spaces, without waiting for the
    // engine to start in between.
    session.reset();
    // The scripted engine hangs forever, so the run can only be reported as ended because
    // releasing the session gave it up.
    EXPECT_TRUE(ended.waitFor(1, std::chrono::seconds(10)));
    // The list may be empty if no process was launched at all, which is just as good an outcome;
    // each one that was launched must have ended.
    for (const FakeEngineRun& run : fake.engine.runs()) EXPECT_TRUE(waitUntilEnded(run.pid));
    settle();
}

}  // namespace
}  // namespace quenmar::test
