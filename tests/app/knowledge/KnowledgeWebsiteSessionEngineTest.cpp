// The website session over the real gateway and the scripted fake engine: real processes, pipes and
// signals.

#include "app/knowledge/KnowledgeWebsiteSession.h"

#include "KnowledgeWebsiteFixtures.h"
#include "app/engine/EngineLimits.h"
#include "app/engine/EngineTestSupport.h"
#include "support/GTestQtPrinters.h"
#include "support/WaitUntil.h"
#include "support/WatchedExtensionRuns.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::FakeEngineRunner;
using test::FakeEngineScript;
using test::jsonLine;
using test::waitUntil;
using test::waitUntilEnded;
using test::websiteFixture;
using Case = KnowledgeWebsiteSession::Phase::Case;
using Kind = KnowledgeWebsiteSession::Kind;

const KnowledgeWebsiteForm form{.name = "docs", .url = "https://docs.example.com/guide/"};

std::shared_ptr<KnowledgeWebsiteSession> sessionOver(FakeEngineRunner& fake, Kind kind = Kind::add()) {
    return std::make_shared<KnowledgeWebsiteSession>(kind, fake.runner, form, false);
}

bool editing(const KnowledgeWebsiteSession& session) {
    return session.phase().is(Case::editing);
}

TEST(KnowledgeWebsiteSession, APreviewStreamsItsProgressIntoTheReport) {
    FakeEngineRunner fake;
    fake.engine.setScript(
        FakeEngineScript()
            .when({"knowledge", "website", "preview", "..."})
            .out(R"({"type":"progress","stage":"website","phase":"robots","done":0,"of":0})"
                 "\n")
            .out(
                R"({"type":"progress","stage":"website","done":3,"of":10,"current":"https://docs.example.com/guide/a"})"
                "\n")
            .waitForFile(fake.engine.path("gate"))
            .out(jsonLine(websiteFixture("website-preview.json")).toUtf8() + "\n"));
    const auto session = sessionOver(fake);
    QStringList reports;
    session->onChange = [&] { reports.append(session->outputText()); };
    session->preview();
    ASSERT_TRUE(waitUntil([&] { return session->progress() && session->progress()->done == 3; }));
    EXPECT_EQ(session->message(), "Reading pages: 3 of 10 addresses found so far");
    EXPECT_EQ(session->outputText(),
              "Reading pages: 3 of 10 addresses found so far\n  https://docs.example.com/guide/a");
    // Progress arrives as its newest line, so the robots line may or may not have been shown before it.
    EXPECT_EQ(reports.last(), session->outputText());

    fake.engine.open("gate");
    ASSERT_TRUE(waitUntil([&] { return editing(*session); }));
    EXPECT_EQ(session->message(), "Preview ready. Nothing was indexed.");
    EXPECT_FALSE(session->messageIsError());
    EXPECT_TRUE(session->outputText().startsWith("Preview of https://docs.example.com/guide/: ok."));
    const auto runs = fake.engine.runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().arguments, form.previewArguments());
}

TEST(KnowledgeWebsiteSession, StopEndsTheEngine) {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript().whenAny().touch(fake.engine.path("started")).hang());
    const auto session = sessionOver(fake);
    session->startIndex();
    ASSERT_TRUE(fake.engine.waitFor("started"));
    ASSERT_EQ(fake.engine.runCount(), 1);
    session->stop();
    ASSERT_TRUE(waitUntil([&] { return editing(*session); }));
    EXPECT_EQ(session->message(), "Stopped. Nothing was added.");
    EXPECT_TRUE(waitUntilEnded(fake.engine.runs().first().pid));
}

TEST(KnowledgeWebsiteSession, AnEngineThatStartsAfterItsSessionWentIsEnded) {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript().whenAny().hang());
    test::Collected<bool> ended;  // outlives the runs, whose hook adds to it
    const auto runs = std::make_shared<quenmar::testing::WatchedExtensionRuns>(fake.runner);
    runs->onStreamedRunEnded = [&ended] { ended.add(true); };
    auto session = std::make_shared<KnowledgeWebsiteSession>(Kind::add(), runs, form, false);
    session->preview();
    session.reset();
    // Nobody stops it and a streamed run has no time limit: it ends only because its engine was ended.
    EXPECT_TRUE(ended.waitFor(1, std::chrono::seconds(5)));
    for (const test::FakeEngineRun& run : fake.engine.runs()) EXPECT_TRUE(waitUntilEnded(run.pid));
}

TEST(KnowledgeWebsiteSession, AHangingSaveEndsAtTheTimeLimit) {
    EngineLimits limits;
    limits.unattendedRun = std::chrono::milliseconds(300);
    FakeEngineRunner fake({}, limits);
    fake.engine.setScript(FakeEngineScript().whenAny().hang());
    const auto session = sessionOver(fake, Kind::refresh("docs"));
    session->saveSettings();
    EXPECT_TRUE(session->phase().is(Case::saving));
    ASSERT_TRUE(waitUntil([&] { return editing(*session); }));
    EXPECT_EQ(session->message(), engineTimeLimitMessage(limits.unattendedRun));
    EXPECT_TRUE(session->messageIsError());
}

}  // namespace
}  // namespace quenmar
