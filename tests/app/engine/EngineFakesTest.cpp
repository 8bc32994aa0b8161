// The fakes of the engine's narrow interfaces keep the real runner's contract where their callers rely on
// it: a busy runner refuses at once, the runner is free before a completion runs, a Stop ends nothing by
// itself, extension runs are answered or held. The real runner serves every interface.

#include "EngineTestSupport.h"
#include "support/FakeChatRuns.h"
#include "support/FakeEngineQueries.h"
#include "support/FakeEngineSettings.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakeSingleShotRequests.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using testing::FakeChatRuns;
using testing::FakeEngineQueries;
using testing::FakeEngineSettings;
using testing::FakeExtensionRuns;
using testing::FakeSingleShotRequests;

TEST(EngineFakesTest, SingleShotFakeRefusesWhileBusyAndIsFreeWhenTheCompletionRuns) {
    FakeSingleShotRequests requests;
    std::vector<Result<void, RewriteRunnerError>> first;
    std::vector<bool> freeInCompletion;
    // The lambda captures its locals by reference and is held past this call, so the vectors and
    // the fake must outlive the request.
    requests.run(RewriteMode::grammar, nullptr, [&](Result<void, RewriteRunnerError> result) {
        // Whether the fake is free has to be noted inside the completion; a look after it returned
        // could not tell a claim released before the call from one released afterwards.
        freeInCompletion.push_back(!requests.isRunning());
        first.push_back(std::move(result));
    });
    ASSERT_EQ(requests.rewrites.size(), 1u);
    // The call passes no such flag, so this pins the value a plain run() records.
    EXPECT_TRUE(requests.rewrites[0].applyToDocument);
    EXPECT_TRUE(requests.isRunning());

    std::vector<Result<DocumentSummaryResult, RewriteRunnerError>> refused;
    // A different kind of request is refused too: rewrites and summaries share one claim.
    requests.runDocumentSummary({}, DocumentSummaryStyle::summary,
                                [&](auto result) { refused.push_back(std::move(result)); });
    ASSERT_EQ(refused.size(), 1u);  // at once, on this thread
    EXPECT_EQ(refused[0].error(), RewriteRunnerError::alreadyRunning());
    // A refused request leaves no record, so the recorded lists count accepted requests only.
    EXPECT_TRUE(requests.summaries.empty());

    // A Stop is counted and ends nothing; the test ends the request.
    requests.cancel();
    EXPECT_EQ(requests.claim.cancels, 1);
    EXPECT_TRUE(first.empty());
    // Ending the held request is the step that delivers the error and frees the claim; cancel()
    // alone left both undone.
    requests.claim.failHeld(RewriteRunnerError::cancelled());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].error(), RewriteRunnerError::cancelled());
    // One entry, and true: the completion ran once and already found the fake free.
    EXPECT_EQ(freeInCompletion, std::vector<bool>{true});

    std::vector<Result<DocumentSummaryResult, RewriteRunnerError>> summary;
    // The same fake accepts new work after a failure, this time ended with a value instead of an
    // error.
    requests.runDocumentSummary({}, DocumentSummaryStyle::summary,
                                [&](auto result) { summary.push_back(std::move(result)); });
    requests.finishDocumentSummary({QStringLiteral("short"), 1, 2, QStringLiteral("m")});
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].value().summaryText, "short");
    EXPECT_FALSE(requests.isRunning());
}

TEST(EngineFakesTest, ChatFakeHandsProgressToTheHeldQuestion) {
    FakeChatRuns chat;
    std::vector<QString> progress;
    std::vector<Result<AssistAnswer, RewriteRunnerError>> answers;
    AssistSession session;
    session.selectedText = QStringLiteral("text");
    chat.runAssistChat(
        session, QStringLiteral("why?"), AnswerDetail::brief,
        [&](const AssistProgress& line) { progress.push_back(line.status.value_or(QString())); },
        [&](auto result) { answers.push_back(std::move(result)); });
    ASSERT_EQ(chat.chats.size(), 1u);
    // The session is kept with the recorded question, so a test can check what the caller sent
    // along.
    EXPECT_EQ(chat.chats[0].session.selectedText, "text");

    std::vector<Result<AssistResult, RewriteRunnerError>> refused;
    // runAssist competes with the held chat question for the same claim, and its refusal has
    // arrived by the time the call returns.
    chat.runAssist(AssistTask::explain, {}, std::nullopt, AnswerDetail::normal,
                   [&](auto result) { refused.push_back(std::move(result)); });
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].error(), RewriteRunnerError::alreadyRunning());

    AssistProgress line;
    line.status = QStringLiteral("reading");
    // Progress must come before finishChat(), while the question is still held; it reaches the
    // first of the two callbacks and does not complete the question.
    chat.progress(line);
    AssistAnswer answer;
    answer.text = QStringLiteral("because");
    chat.finishChat(answer);
    EXPECT_EQ(progress, std::vector<QString>{"reading"});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value().text, "because");
    EXPECT_FALSE(chat.isRunning());

    // Nothing is held here, as the check above shows, yet this flag alone makes the next request
    // refuse. It stands for a claim taken by other work.
    chat.claim.busyElsewhere = true;
    chat.runAssist(AssistTask::explain, {}, std::nullopt, AnswerDetail::normal,
                   [&](auto result) { refused.push_back(std::move(result)); });
    // The vector still holds the earlier refusal, so one more makes two.
    EXPECT_EQ(refused.size(), 2u);
}

TEST(EngineFakesTest, ExtensionFakeAnswersScriptedRunsAtOnceAndHoldsTheRest) {
    FakeExtensionRuns runs;
    // Replies are looked up by the argument list; a run whose list has no entry is held until the
    // test ends it.
    runs.replies.insert({QStringList{"pg", "list", "--json"}, Result<QString, ExtensionRunError>("[]")});
    std::vector<Result<QString, ExtensionRunError>> results;
    // Both runs report to this one collector, so the position in results is the order of
    // completion.
    auto collect = [&](Result<QString, ExtensionRunError> result) { results.push_back(std::move(result)); };
    runs.runExtension({"pg", "list", "--json"}, std::nullopt, {}, false, collect);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].value(), "[]");

    std::vector<QString> lines;
    // The start callback terminates the engine it is given, which lets the test see a stop made as
    // soon as the run starts.
    runs.runExtensionStreaming(
        {"knowledge", "load", "docs"}, std::nullopt, {}, [&](const QString& line) { lines.push_back(line); },
        [](const std::shared_ptr<RunningEngine>& engine) { engine->terminate(); }, collect);
    // Still only the scripted answer: the streaming run has no reply and waits.
    EXPECT_EQ(results.size(), 1u);
    // Runs are numbered from 0 and the one answered at once counts as well, so the held run is
    // number 1.
    runs.emitLine(1, QStringLiteral("{\"type\":\"progress\"}"));
    // start() hands the engine to the run's start callback and returns the same engine, so the
    // terminate() made there shows in the checks below.
    const auto engine = runs.start(1);
    EXPECT_EQ(engine->terminations, 1);
    EXPECT_FALSE(engine->isRunning());
    // Termination does not complete the run. The test supplies the outcome, as a real engine's
    // exit would.
    runs.finish(1, ExtensionRunError(ExtensionFailure::failed(QStringLiteral("stopped"))));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].error().message(), "stopped");
    EXPECT_EQ(lines.size(), 1u);

    runs.advanceReadEpoch();
    EXPECT_EQ(runs.readGeneration({"extensions"}), "1.0");
}

TEST(EngineFakesTest, TheRunnerServesEveryInterface) {
    FakeEngineRunner fake;
    // Each when() opens a rule and the calls after it describe that rule's engine. The summary
    // rule reads its input before it answers.
    fake.engine.setScript(
        FakeEngineScript()
            .when({"document-summary-request", "..."})
            .readInput()
            .out("{\"summaryText\":\"x\",\"sectionsProcessed\":1,\"durationMs\":2,\"model\":\"m\"}")
            .when({"plain-web-status", "used"})
            .out("{}")
            .when({"extensions"})
            .out(" listed "));
    // These assignments compile only while the runner derives from all five interfaces, and every
    // pointer shares the one runner.
    const std::shared_ptr<SingleShotRequests> requests = fake.runner;
    const std::shared_ptr<ExtensionRuns> extensions = fake.runner;
    const std::shared_ptr<EngineQueries> queries = fake.runner;
    const std::shared_ptr<EngineSettings> settings = fake.runner;
    const std::shared_ptr<ChatRuns> chat = fake.runner;

    Collected<Result<DocumentSummaryResult, RewriteRunnerError>> summary;
    requests->runDocumentSummary({QStringLiteral("a.txt"), QStringLiteral("a document"), 2, 2},
                                 DocumentSummaryStyle::summary, summary.handler());
    // Completions arrive on background threads, so each result is waited for; asserting stops the
    // test before first() would throw on an empty collector.
    ASSERT_TRUE(summary.waitFor());
    EXPECT_EQ(summary.first().value().summaryText, "x");

    Collected<Result<QString, ExtensionRunError>> listed;
    extensions->runExtension({"extensions"}, std::nullopt, {}, false, listed.handler());
    ASSERT_TRUE(listed.waitFor());
    // The engine printed the word with a space on either side; the runner hands it over trimmed.
    EXPECT_EQ(listed.first().value(), "listed");

    Collected<std::optional<PlainWebStatus>> status;
    queries->plainWebStatus(true, status.handler());
    // Only the arrival is checked, since the scripted answer is an empty object.
    ASSERT_TRUE(status.waitFor());

    AppConfiguration changed = settings->configuration();
    changed.model = QStringLiteral("other");
    // The edit above touched a local copy; the runner sees it through this call, which the next
    // line confirms on the concrete runner.
    settings->setConfiguration(changed);
    EXPECT_EQ(fake.runner->configuration().model, "other");
    EXPECT_FALSE(chat->isRunning());

    FakeEngineSettings fakeSettings;
    fakeSettings.setConfiguration(changed);
    EXPECT_EQ(fakeSettings.configuration().model, "other");
    FakeEngineQueries fakeQueries;
    // The completion is ignored because the fake's record of the read is what counts.
    fakeQueries.readAskFile(QStringLiteral("/tmp/a.txt"), [](AskFileOutcome) {});
    EXPECT_EQ(fakeQueries.askFileReads.size(), 1u);
}

}  // namespace
}  // namespace quenmar::test
