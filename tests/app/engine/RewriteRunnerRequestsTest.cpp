// The assist tasks and the document summary through the fake engine: argument lists, payloads (compared as
// parsed JSON), result records, empty-result texts and undecodable replies.

#include "EngineTestSupport.h"
#include "app/config/DiagnosticLog.h"
#include "platform/Clock.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

class RewriteRunnerRequestsTest : public ::testing::Test {
protected:
    Result<AssistResult, RewriteRunnerError> assist(AssistTask task,
                                                    std::optional<TranslationLanguage> language,
                                                    AnswerDetail detail, const QByteArray& reply) {
        fake.engine.setScript(FakeEngineScript().whenAny().readInput().out(reply));
        Collected<Result<AssistResult, RewriteRunnerError>> results;
        fake.runner->runAssist(task, AssistRequest{"sel", "before", "after"}, language, detail,
                               results.handler());
        EXPECT_TRUE(results.waitFor());
        return results.first();
    }

    Result<DocumentSummaryResult, RewriteRunnerError> summarize(const QByteArray& reply) {
        fake.engine.setScript(FakeEngineScript().whenAny().readInput().out(reply));
        Collected<Result<DocumentSummaryResult, RewriteRunnerError>> results;
        fake.runner->runDocumentSummary(ExtractedDocument::make("a.txt", "Line one.\nLine two."),
                                        DocumentSummaryStyle::summary, results.handler());
        EXPECT_TRUE(results.waitFor());
        return results.first();
    }

    FakeEngineRunner fake;
};

TEST_F(RewriteRunnerRequestsTest, AssistArgumentsAndPayload) {
    struct Case {
        AssistTask task;
        std::optional<TranslationLanguage> language;
        AnswerDetail detail;
        QStringList arguments;
    };
    const Case cases[] = {
        {AssistTask::translate,
         TranslationLanguage::spanish,
         AnswerDetail::normal,
         {"assist-request", "--task", "translate", "--language", "spanish"}},
        {AssistTask::explain,
         std::nullopt,
         AnswerDetail::brief,
         {"assist-request", "--task", "explain", "--detail", "brief"}},
        {AssistTask::draftReply,
         TranslationLanguage::english,
         AnswerDetail::detailed,
         {"assist-request", "--task", "draft-reply", "--language", "english", "--detail", "detailed"}},
    };
    for (const Case& c : cases) {
        const auto result = assist(c.task, c.language, c.detail, "{\"text\":\"T\",\"model\":\"m\"}");
        ASSERT_TRUE(result.has_value());
        const FakeEngineRun run = fake.engine.runs().last();
        EXPECT_EQ(run.arguments, c.arguments);
        EXPECT_EQ(
            inputObject(run),
            (QJsonObject{{"selectedText", "sel"}, {"contextBefore", "before"}, {"contextAfter", "after"}}));
        // No connection secrets for the single-shot text kinds.
        EXPECT_FALSE(run.environment.contains("QUENMAR_CONNECTION_SECRETS"));
    }
}

TEST_F(RewriteRunnerRequestsTest, AssistResultFromTheSmallestReplyAndFromAFullOne) {
    auto result = assist(AssistTask::explain, std::nullopt, AnswerDetail::normal,
                         "{\"text\":\" Answer \",\"model\":\"gemma3\",\"extra\":1}");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result.value(),
              (AssistResult{AssistTask::explain, " Answer ", 0, {}, std::nullopt, "gemma3", ""}));

    result = assist(
        AssistTask::translate, TranslationLanguage::spanish, AnswerDetail::normal,
        "{\"text\":\"Hola\",\"model\":\"m\",\"targetLanguageName\":\"Spanish\",\"omittedCharacters\":12,"
        "\"warnings\":[\"cut\"],\"reasoning\":\"r\",\"promptTokens\":5}");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result.value(),
              (AssistResult{AssistTask::translate, "Hola", 12, {"cut"}, QString("Spanish"), "m", "r"}));
}

TEST_F(RewriteRunnerRequestsTest, AssistFailures) {
    auto result = assist(AssistTask::explain, std::nullopt, AnswerDetail::normal, "{\"text\":\"T\"}");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), RewriteRunnerError::Case::failed);
    EXPECT_EQ(result.error().message(), "The engine's answer could not be read: \"model\" is missing.");

    result =
        assist(AssistTask::explain, std::nullopt, AnswerDetail::normal, "{\"text\":\"\",\"model\":\"m\"}");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), RewriteRunnerError::failed("The assistant returned no text."));
}

TEST_F(RewriteRunnerRequestsTest, AssistTokensAreLoggedAlsoWhenTheTextIsEmpty) {
    QTemporaryDir logs;
    DiagnosticLog::setContext({logs.path(),
                               [](const QString& name) -> std::optional<QString> {
                                   if (name == DiagnosticLog::variable) return QString("1");
                                   return std::nullopt;
                               },
                               &platform::systemClock()});
    const auto result = assist(AssistTask::explain, std::nullopt, AnswerDetail::normal,
                               "{\"text\":\"\",\"model\":\"m\",\"promptTokens\":40,\"omittedCharacters\":3}");
    DiagnosticLog::setContext(
        {logs.filePath("gone"), [](const QString&) { return std::nullopt; }, &platform::systemClock()});
    EXPECT_FALSE(result.has_value());
    QFile log(logs.filePath(DiagnosticLog::logName));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().trimmed().endsWith("assist.tokens prompt=40 completion=0 omitted=3"));
}

TEST_F(RewriteRunnerRequestsTest, DocumentSummary) {
    auto result =
        summarize("{\"summaryText\":\"S\",\"sectionsProcessed\":3,\"durationMs\":1200,\"model\":\"m\"}");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result.value(), (DocumentSummaryResult{"S", 3, 1200, "m"}));
    const FakeEngineRun run = fake.engine.runs().last();
    EXPECT_EQ(run.arguments, (QStringList{"document-summary-request", "--style", "summary"}));
    EXPECT_EQ(inputObject(run), (QJsonObject{{"documentText", "Line one.\nLine two."}}));

    result = summarize("{\"summaryText\":\"S\",\"sectionsProcessed\":3,\"model\":\"m\"}");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "The engine's answer could not be read: \"durationMs\" is missing.");

    result = summarize("{\"summaryText\":\"\",\"sectionsProcessed\":0,\"durationMs\":1,\"model\":\"m\"}");
    EXPECT_EQ(result.error(),
              RewriteRunnerError::failed("The document summary service returned empty text."));
}

}  // namespace
}  // namespace quenmar::test
