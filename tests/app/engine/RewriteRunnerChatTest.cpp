// The assist-chat run: payload, progress lines while the engine works, the result line and its failures.

#include "EngineTestSupport.h"
#include "app/config/PlainAgentStreamSettings.h"
#include "app/engine/AssistChatRequestPayload.h"
#include "app/engine/AssistSession.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

const QByteArray kReply =
    "{\"answer\":\"The answer\",\"status\":{},\"evidence\":{\"excerpted\":true,\"matchedTerms\":[\"disk\"],"
    "\"totalLines\":120},\"turns\":[],\"compactedTurnCount\":0,\"requestOutcome\":\"incomplete\"}";

class RewriteRunnerChatTest : public ::testing::Test {
protected:
    struct Chat {
        std::vector<AssistProgress> progress;
        Result<AssistAnswer, RewriteRunnerError> result = RewriteRunnerError::cancelled();
    };

    Chat chat(const FakeEngineScript& script, bool withProgress = true) {
        fake.engine.setScript(script);
        Collected<AssistProgress> progress;
        Collected<Result<AssistAnswer, RewriteRunnerError>> results;
        std::function<void(const AssistProgress&)> onProgress;
        if (withProgress) onProgress = [&](const AssistProgress& p) { progress.add(p); };
        fake.runner->runAssistChat(session, "Why is the disk full?", AnswerDetail::normal, onProgress,
                                   results.handler());
        EXPECT_TRUE(results.waitFor());
        return Chat{progress.values(), results.first()};
    }

    AssistSession session;
    FakeEngineRunner fake;
};

TEST_F(RewriteRunnerChatTest, ProgressLinesReachTheHandlerAndTheUnterminatedLastLineIsTheResult) {
    const Chat result =
        chat(FakeEngineScript()
                 .whenAny()
                 .readInput()
                 .out("{\"type\":\"progress\",\"status\":\"thinking\"}\n")
                 .sleepMs(5)
                 .out("not json at all\n{\"type\":\"progress\",\"sta")
                 .sleepMs(5)
                 .out("tus\":\"sql\",\"sql\":\"select 1\"}\n{\"type\":\"progress\",\"number\":\"x\"}\n")
                 .out(kReply));
    ASSERT_TRUE(result.result.has_value()) << result.result.error().message().toStdString();
    ASSERT_EQ(result.progress.size(), 2u);  // the undecodable progress line is dropped
    EXPECT_EQ(result.progress[0].status, "thinking");
    EXPECT_EQ(result.progress[1].sql, "select 1");
    const AssistAnswer& answer = result.result.value();
    EXPECT_EQ(answer.text, "The answer");
    EXPECT_EQ(answer.requestOutcome, "incomplete");
    EXPECT_EQ(answer.note, "Answered from the lines matching disk in a 120 line selection.");
}

TEST_F(RewriteRunnerChatTest, AResultLineFollowedByProgressStillWins) {
    const Chat result = chat(FakeEngineScript()
                                 .whenAny()
                                 .readInput()
                                 .out(kReply + "\n")
                                 .out("{\"type\":\"progress\",\"status\":\"done\"}\n"));
    ASSERT_TRUE(result.result.has_value());
    EXPECT_EQ(result.result.value().text, "The answer");
    EXPECT_EQ(result.progress.size(), 1u);
}

TEST_F(RewriteRunnerChatTest, FailuresOfTheReply) {
    Chat result = chat(FakeEngineScript().whenAny().readInput().out("{\"type\":\"progress\"}\n"));
    ASSERT_FALSE(result.result.has_value());
    EXPECT_EQ(result.result.error().kind(), RewriteRunnerError::Case::failed);
    EXPECT_EQ(result.result.error().message(),
              "The engine's answer could not be read: it is not valid JSON.");

    QByteArray empty = kReply;
    empty.replace("\"The answer\"", "\"\"");
    result = chat(FakeEngineScript().whenAny().readInput().out(empty));
    EXPECT_EQ(result.result.error(), RewriteRunnerError::failed("The assistant returned no answer."));

    result = chat(FakeEngineScript().whenAny().readInput().out(kReply).err(" no model \n").exit(1));
    EXPECT_EQ(result.result.error(), RewriteRunnerError::failed("no model"));
}

TEST_F(RewriteRunnerChatTest, PayloadAskForProgressOnlyWithAHandlerAndStreamsByTheSetting) {
    session.selectedText = "df -h output";
    const FakeEngineScript script = FakeEngineScript().whenAny().readInput().out(kReply);
    ASSERT_TRUE(chat(script, true).result.has_value());
    FakeEngineRun run = fake.engine.runs().last();
    EXPECT_EQ(run.arguments, QStringList{"assist-chat"});
    EXPECT_EQ(inputObject(run), AssistChatRequestPayload::make(session, "Why is the disk full?", true, true,
                                                               AnswerDetail::normal)
                                    .toJson());

    fake.preferences.setValue(PlainAgentStreamSettings::key, false);
    ASSERT_TRUE(chat(script, false).result.has_value());
    run = fake.engine.runs().last();
    EXPECT_EQ(inputObject(run), AssistChatRequestPayload::make(session, "Why is the disk full?", false, false,
                                                               AnswerDetail::normal)
                                    .toJson());
}

}  // namespace
}  // namespace quenmar::test
