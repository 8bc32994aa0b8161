// The rewrite request through the fake engine, written back through the guarded replacement over the fake
// desktop.

#include "EngineTestSupport.h"
#include "platform/Accessibility.h"
#include "selection/AppSelectionSession.h"
#include "selection/QuenmarAccessibilityService.h"
#include "support/FakeDesktop.h"
#include "support/FakeReleaseScheduler.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Each test starts from the same captured selection: the field holds "one two three", and the
// range {4, 3} picks the three characters from index 4, "two", leaving "one " before and " three"
// after.
class RewriteRunnerRewriteTest : public ::testing::Test {
protected:
    RewriteRunnerRewriteTest() {
        desktop.addFrontApplication(42, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        field = desktop.addTextField(42, QStringLiteral("one two three"), {4, 3});
        // GoogleTest's ASSERT macros return from the function and so cannot be used in a
        // constructor. A failed capture is therefore recorded with EXPECT and leaves the session
        // null, and the guard keeps the empty result from being dereferenced.
        auto captured = service.captureSelection(500, 500, true);
        EXPECT_TRUE(captured);
        if (captured) session = *captured;
    }

    // T picks the overload of run: void takes the one that writes the text back and has no apply
    // argument, so apply is ignored there; RewrittenText takes the one that hands the text over.
    // Waiting here turns the asynchronous call into a plain return value.
    template <typename T>
    Result<T, RewriteRunnerError> rewrite(const QByteArray& reply, bool apply, RewriteMode mode) {
        fake.engine.setScript(FakeEngineScript().whenAny().readInput().out(reply));
        Collected<Result<T, RewriteRunnerError>> results;
        if constexpr (std::is_void_v<T>) {
            fake.runner->run(mode, session, results.handler());
        } else {
            fake.runner->run(mode, session, apply, results.handler());
        }
        EXPECT_TRUE(results.waitFor());
        return results.first();
    }

    // Members are built in this order, and the service takes both the desktop and its clock, so
    // the desktop has to come first.
    FakeDesktop desktop;
    QuenmarAccessibilityService service{desktop.desktop(),
                                        std::make_shared<FakeReleaseScheduler>(desktop.clock)};
    FakeElementRef field;
    std::shared_ptr<AppSelectionSession> session;
    FakeEngineRunner fake;
};

TEST_F(RewriteRunnerRewriteTest, SurroundingTextTravelsOnlyWhenTheSettingIsOn) {
    ASSERT_TRUE(
        rewrite<RewrittenText>("{\"replacementText\":\"2\"}", false, RewriteMode::keyPoints).has_value());
    FakeEngineRun run = fake.engine.runs().last();
    EXPECT_EQ(run.arguments, (QStringList{"rewrite-request", "--mode", "key-points"}));
    // With the setting off the context keys are still sent, but empty.
    EXPECT_EQ(inputObject(run), (QJsonObject{{"selectedText", "two"},
                                             {"contextBefore", ""},
                                             {"contextAfter", ""},
                                             {"sourceApplication", "Editor"}}));

    // The configuration is read as a copy, changed and handed back, and the same runner uses it
    // for its next request.
    AppConfiguration configuration = fake.runner->configuration();
    configuration.sendsSurroundingText = true;
    fake.runner->setConfiguration(configuration);
    ASSERT_TRUE(
        rewrite<RewrittenText>("{\"replacementText\":\"2\"}", false, RewriteMode::grammar).has_value());
    run = fake.engine.runs().last();
    EXPECT_EQ(inputObject(run), (QJsonObject{{"selectedText", "two"},
                                             {"contextBefore", "one "},
                                             {"contextAfter", " three"},
                                             {"sourceApplication", "Editor"}}));
}

TEST_F(RewriteRunnerRewriteTest, RewrittenTextIsWrittenBackEvenWhenItIsASpace) {
    const auto result = rewrite<void>("{\"replacementText\":\" \"}", true, RewriteMode::concise);
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    // A single space counts as text, so it is written once; a zero-length reply is refused
    // instead, as EmptyOrUndecodableReplies shows.
    ASSERT_EQ(field->writes.size(), 1);
    EXPECT_EQ(std::get<QString>(field->writes[0].second), " ");
    EXPECT_FALSE(fake.runner->isRunning());
}

TEST_F(RewriteRunnerRewriteTest, AMovedSelectionLeavesTheDocumentAloneAndKeepsTheText) {
    // The session was captured with "two", so once the field reports "three" the guard finds a
    // mismatch and nothing is written.
    field->set(platform::ax::SelectedText, QStringLiteral("three"));
    const auto result = rewrite<void>("{\"replacementText\":\"Two.\"}", true, RewriteMode::grammar);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), RewriteRunnerError::selectionChanged("Two."));
    EXPECT_EQ(
        result.error().message(),
        "The original selection changed while Quenmar was working, so your document was left untouched.");
    EXPECT_TRUE(field->writes.isEmpty());
}

TEST_F(RewriteRunnerRewriteTest,
       AnApplicationTooBusyToAnswerIsAskedAgainForAFewSecondsAndOtherFailuresAreNot) {
    const struct {
        platform::AXError error;
        // Writes the field must see, the first try included: 4 means three repeats, 1 means none.
        qsizetype attempts;
    } cases[] = {{platform::kAXErrorCannotComplete, 4}, {platform::kAXErrorFailure, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The field is shared by both rounds; without this the second would count 4 + 1 = 5
        // writes.
        field->writes.clear();
        field->failWrites(platform::ax::SelectedText, c.error);
        const auto result = rewrite<void>("{\"replacementText\":\"Two.\"}", true, RewriteMode::grammar);
        ASSERT_FALSE(result.has_value());
        // The document does not hold the rewrite: it travels with the error, to be offered.
        EXPECT_EQ(result.error(), RewriteRunnerError::selectionChanged(QStringLiteral("Two.")));
        // Both failures look the same in the runner's error, so the session's last error is where
        // the platform's code can be told apart.
        EXPECT_EQ(session->lastError(), BridgeError::replacementFailed(c.error));
        EXPECT_EQ(field->writes.size(), c.attempts);
    }
}

TEST_F(RewriteRunnerRewriteTest, WithoutWriteBackTheTextAndPlaceholdersComeBack) {
    const auto result =
        rewrite<RewrittenText>("{\"replacementText\":\"host [HOST-1]\",\"placeholders\":[\"[HOST-1]\"]}",
                               false, RewriteMode::sanitize);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result.value(), (RewrittenText{"host [HOST-1]", {"[HOST-1]"}}));
    EXPECT_TRUE(field->writes.isEmpty());
}

TEST_F(RewriteRunnerRewriteTest, EmptyOrUndecodableReplies) {
    auto result = rewrite<void>("{\"replacementText\":\"\"}", true, RewriteMode::grammar);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), RewriteRunnerError::failed("The rewrite service returned empty text."));
    // Null placeholders alone would be accepted, so the missing text is what fails this reply, and
    // the message names the key.
    result = rewrite<void>("{\"placeholders\":null}", true, RewriteMode::grammar);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), RewriteRunnerError::failed(
                                  "The engine's answer could not be read: \"replacementText\" is missing."));
    EXPECT_TRUE(field->writes.isEmpty());
}

TEST_F(RewriteRunnerRewriteTest, TheRewriteWrittenBackIsBoundedInTimeTheOneWithACancelIsNot) {
    EngineLimits limits;
    // Short enough to expire within the 5 second wait below, and well under the 1000 ms for which
    // the sanitize run is watched.
    limits.unattendedRun = std::chrono::milliseconds(300);
    const auto runner = fake.makeRunner(limits);
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().hang());

    // The rewrite road offers no Stop.
    Collected<Result<void, RewriteRunnerError>> written;
    runner->run(RewriteMode::grammar, session, written.handler());
    ASSERT_TRUE(written.waitFor(1, std::chrono::seconds(5)));
    EXPECT_EQ(written.first().error(),
              RewriteRunnerError::failed(engineTimeLimitMessage(limits.unattendedRun)));
    EXPECT_TRUE(field->writes.isEmpty());
    EXPECT_FALSE(runner->isRunning());

    // Sanitize runs in a window with Cancel: it may take as long as it takes.
    Collected<Result<RewrittenText, RewriteRunnerError>> sanitized;
    runner->run(RewriteMode::sanitize, session, false, sanitized.handler());
    // More than three times the 300 ms limit passes without a result, which shows that the limit
    // does not apply to this run.
    EXPECT_FALSE(sanitized.waitFor(1, std::chrono::milliseconds(1000)));
    // The engine hangs, so the cancel is what ends this request; waiting for its result also keeps
    // the local collector alive until the handler has run.
    runner->cancel();
    ASSERT_TRUE(sanitized.waitFor(1, std::chrono::seconds(5)));
    EXPECT_EQ(sanitized.first().error(), RewriteRunnerError::cancelled());
}

}  // namespace
}  // namespace quenmar::test
