// The website session over the real gateway and the scripted fake engine: real processes, pipes and
// signals.

#include "app/knowledge/KnowledgeWebsiteSession.h"

#include "KnowledgeWebsiteFixtures.h"
#include "app/engine/EngineLimits.h"
#include "app/engine/EngineTestSupport.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::eventsUntil;
using test::FakeEngineRunner;
using test::FakeEngineScript;
using test::jsonLine;
using test::waitUntilEnded;
using test::websiteFixture;
using Case = KnowledgeWebsiteSession::Phase::Case;
using Kind = KnowledgeWebsiteSession::Kind;

const KnowledgeWebsiteForm form{.name = "docs", .url = "https://docs.example.com/guide/"};

// The session runs over the fake's real gateway, so its results arrive through the event loop.
// Tests have to wait with eventsUntil and cannot read the outcome straight after a call.
std::shared_ptr<KnowledgeWebsiteSession> sessionOver(FakeEngineRunner& fake, Kind kind = Kind::add()) {
    return std::make_shared<KnowledgeWebsiteSession>(kind, form, false,
                                                     KnowledgeExtension::websiteEngine(fake.runner));
}

// The session comes back to this phase after a finished preview, a stop and a failure alike, so
// the tests use it as the sign that a run is over and then tell the outcomes apart by the message.
bool editing(const KnowledgeWebsiteSession& session) {
    return session.phase().is(Case::editing);
}

TEST(KnowledgeWebsiteEngine, APreviewStreamsItsProgressIntoTheReport) {
    FakeEngineRunner fake;
    // The engine prints two progress lines and then blocks until the gate file exists. This holds
    // the session in mid-run, so the progress checks cannot race with the final report.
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
    // The robots line may be replaced by the next one before the test looks, so each report is
    // collected as it changes. The lambda captures the session pointer by reference; a copy stored
    // in the session's own callback would keep the session alive for good.
    session->onChange = [&] { reports.append(session->outputText()); };
    session->preview();
    ASSERT_TRUE(eventsUntil([&] { return session->progress() && session->progress()->done == 3; }));
    EXPECT_EQ(session->message(), "Reading pages: 3 of 10 addresses found so far");
    EXPECT_EQ(session->outputText(),
              "Reading pages: 3 of 10 addresses found so far\n  https://docs.example.com/guide/a");
    EXPECT_TRUE(reports.contains("Reading robots.txt\u2026"));

    fake.engine.open("gate");
    ASSERT_TRUE(eventsUntil([&] { return editing(*session); }));
    EXPECT_EQ(session->message(), "Preview ready. Nothing was indexed.");
    EXPECT_FALSE(session->messageIsError());
    EXPECT_TRUE(session->outputText().startsWith("Preview of https://docs.example.com/guide/: ok."));
    const auto runs = fake.engine.runs();
    // Exactly one process ran, with the form's own preview arguments: the session adds nothing to
    // them and does not start a second run.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().arguments, form.previewArguments());
}

TEST(KnowledgeWebsiteEngine, StopEndsTheEngine) {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript().whenAny().touch(fake.engine.path("started")).hang());
    const auto session = sessionOver(fake);
    session->startIndex();
    // Stop is called only after the script has touched its file, so there is a live process to end
    // and a recorded run whose pid can be checked.
    ASSERT_TRUE(fake.engine.waitFor("started"));
    ASSERT_EQ(fake.engine.runCount(), 1);
    session->stop();
    ASSERT_TRUE(eventsUntil([&] { return editing(*session); }));
    EXPECT_EQ(session->message(), "Stopped. Nothing was added.");
    // The message only shows what the session believes. The pid check proves that the hanging
    // process itself is gone.
    EXPECT_TRUE(waitUntilEnded(fake.engine.runs().first().pid));
}

// The gateway's runs, with the end of every streamed run noted: a run ends only once its engine has.
class WatchedRuns final : public ExtensionRuns {
public:
    explicit WatchedRuns(std::shared_ptr<ExtensionRuns> inner) : inner_(std::move(inner)) {}

    void runExtension(const QStringList& arguments, std::optional<QByteArray> input,
                      ConnectionSecrets secrets, bool keepOutputOnFailure,
                      ExtensionCompletion completion) override {
        inner_->runExtension(arguments, std::move(input), std::move(secrets), keepOutputOnFailure,
                             std::move(completion));
    }
    void runExtensionStreaming(const QStringList& arguments, std::optional<QByteArray> input,
                               ConnectionSecrets secrets, std::function<void(const QString&)> onLine,
                               std::function<void(std::shared_ptr<RunningEngine>)> onStart,
                               ExtensionCompletion completion) override {
        // Only the completion is wrapped; everything else passes through unchanged. The wrapper
        // captures this, so the WatchedRuns object must outlive each streamed run it started. The
        // end is noted before the result is passed on, so it counts even when the receiver is
        // already gone.
        inner_->runExtensionStreaming(arguments, std::move(input), std::move(secrets), std::move(onLine),
                                      std::move(onStart),
                                      [this, completion](Result<QString, ExtensionRunError> result) {
                                          ended.add(true);
                                          completion(std::move(result));
                                      });
    }
    ExtensionCompletion noteChange(const QStringList& arguments, ExtensionCompletion completion) override {
        return inner_->noteChange(arguments, std::move(completion));
    }
    QString readGeneration(const QStringList& arguments) override {
        return inner_->readGeneration(arguments);
    }
    void advanceReadEpoch() override { inner_->advanceReadEpoch(); }
    const std::shared_ptr<ConnectionSecretStoring>& connectionSecrets() const override {
        return inner_->connectionSecrets();
    }

    test::Collected<bool> ended;

private:
    std::shared_ptr<ExtensionRuns> inner_;
};

// Dropping the session must not leave its engine behind, even when the engine reports its start
// only after the session is gone.
TEST(KnowledgeWebsiteEngine, AnEngineThatStartsAfterItsSessionWentIsEnded) {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript().whenAny().hang());
    const auto runs = std::make_shared<WatchedRuns>(fake.runner);
    auto session = std::make_shared<KnowledgeWebsiteSession>(Kind::add(), form, false,
                                                             KnowledgeExtension::websiteEngine(runs));
    session->preview();
    // This drops the test's only reference right after the preview is asked for, with no turn of
    // the event loop in between.
    session.reset();
    // Nobody stops it and a streamed run has no time limit: it ends only because its engine was ended.
    EXPECT_TRUE(runs->ended.waitFor(1, std::chrono::seconds(5)));
    // The script may be ended before it records a run, and the loop then has nothing to check. The
    // recorded end above is what the test relies on.
    for (const test::FakeEngineRun& run : fake.engine.runs()) EXPECT_TRUE(waitUntilEnded(run.pid));
}

TEST(KnowledgeWebsiteEngine, AHangingSaveEndsAtTheTimeLimit) {
    EngineLimits limits;
    // The limit is cut to 300 milliseconds so that the hanging script reaches it quickly. Saving
    // settings is an unattended run and falls under this limit, unlike the streamed preview above.
    limits.unattendedRun = std::chrono::milliseconds(300);
    FakeEngineRunner fake({}, limits);
    fake.engine.setScript(FakeEngineScript().whenAny().hang());
    const auto session = sessionOver(fake, Kind::refresh("docs"));
    session->saveSettings();
    // The phase changes within the call itself, before any event is handled, so a view can lock
    // its controls at once.
    EXPECT_TRUE(session->phase().is(Case::saving));
    ASSERT_TRUE(eventsUntil([&] { return editing(*session); }));
    EXPECT_EQ(session->message(), engineTimeLimitMessage(limits.unattendedRun));
    EXPECT_TRUE(session->messageIsError());
}

}  // namespace
}  // namespace quenmar
