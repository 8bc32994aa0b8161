// The test of a Confluence source's kept sign-in, through real engine processes (the scripted fake).

#include "app/knowledge/core/KnowledgeWikiTest.h"

#include "app/engine/EngineTestSupport.h"
#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Runs KnowledgeExtension::testWiki against a scripted engine process and checks both ends of the
// exchange. Each case feeds canned output, error text and an exit status through a fake runner,
// then compares the collected answer with the expected report or error. The same loop inspects the
// recorded run: its arguments, its standard input and the environment that carried the secret. The
// progress line below is mixed into several outputs to show that it never counts as an answer.
const QByteArray progress = R"({"type":"progress","stage":"confluence","done":1,"of":2})"
                            "\n";

std::optional<KnowledgeConfluenceInfo> info(const char* json) {
    return KnowledgeConfluenceInfo::fromJson(jsonObject(json));
}

TEST(KnowledgeConfluenceTestWiki, AnswersWithTheLastAnswerLineOrTheOutput) {
    struct Case {
        const char* what;
        std::optional<KnowledgeConfluenceInfo> info;
        QString handed;
        QByteArray out;
        QByteArray err;
        int status;
        QString expected;  // the lines joined, or "error: " and the message
    };
    // An answer is picked by being the last line that is not progress, so the later "count" line
    // beats the earlier "test" line. With progress lines alone, the trimmed output itself becomes
    // the error. A non-zero status outranks a valid answer: status 3 reports the error text
    // although the output holds a "test" line.
    const Case cases[] = {
        {"a source without sign-in details uses a token",
         info(R"({"baseUrl":"https://w.example"})"),
         "--token-handed",
         progress + R"({"type":"test","url":"https://w.example","spaces":[{"key":"A"}]})",
         {},
         0,
         "Signed in to https://w.example with a personal access token.|1 space visible:|  A  "},
        {"no info at all",
         std::nullopt,
         "--token-handed",
         R"({"type":"test"})",
         {},
         0,
         "Signed in to the wiki with a personal access token.|0 spaces visible:"},
        {"password sign-in; the later of two answers counts",
         info(R"({"auth":{"method":"password"}})"),
         "--password-handed",
         progress +
             R"({"type":"test","url":"https://first.example"})"
             "\n" +
             progress +
             R"({"type":"count","url":"https://second.example","method":"password"})"
             "\n" +
             progress,
         {},
         0,
         "Signed in to https://second.example with a user name and password.|0 spaces visible:"},
        {"only progress lines",
         info(R"({"auth":{"method":"password"}})"),
         "--password-handed",
         progress + progress,
         {},
         0,
         "error: " + QString::fromUtf8((progress + progress).trimmed())},
        {"empty output", {}, "--token-handed", {}, {}, 0, "error: The engine returned nothing."},
        {"a failing engine",
         {},
         "--token-handed",
         R"({"type":"test"})",
         "Quenmar: the sign-in was refused\n",
         3,
         "error: Quenmar: the sign-in was refused"},
    };
    for (const Case& c : cases) {
        // A fresh fake for each case keeps its recorded runs and saves separate, which the exact
        // count of one run below relies on.
        FakeEngineRunner fake;
        fake.secrets->values.insert(QStringLiteral("kbwiki/docs"), QStringLiteral("kept-token"));
        fake.engine.setScript(FakeEngineScript().whenAny().readInput().out(c.out).err(c.err).exit(c.status));
        Collected<Result<QStringList, ExtensionRunError>> done;
        KnowledgeExtension::testWiki(QStringLiteral("docs"), c.info, fake.runner, done.handler());
        // Must be an ASSERT: first() below needs a result that has already arrived.
        ASSERT_TRUE(done.waitFor()) << c.what;
        const Result<QStringList, ExtensionRunError> answer = done.first();
        EXPECT_EQ(answer ? answer.value().join(QLatin1Char('|')) : "error: " + answer.error().message(),
                  c.expected)
            << c.what;
        const QList<FakeEngineRun> runs = fake.engine.runs();
        ASSERT_EQ(runs.size(), 1) << c.what;
        EXPECT_EQ(runs[0].arguments, (QStringList{"knowledge", "confluence", "test", "docs", c.handed,
                                                  QStringLiteral("--json")}))
            << c.what;
        // Nothing is written to standard input, so the flag in the arguments only names the kind
        // of sign-in and the secret itself travels elsewhere.
        EXPECT_EQ(runs[0].input, QByteArray()) << c.what;
        // The kept sign-in reaches the engine only as the runner's stored secrets do.
        EXPECT_TRUE(
            runs[0].environment.value(QStringLiteral("QUENMAR_CONNECTION_SECRETS")).contains("kept-token"))
            << c.what;
        // Testing a sign-in only reads the stored secret; it must not write it back.
        EXPECT_EQ(fake.secrets->saves, QStringList{}) << c.what;
    }
}

}  // namespace
}  // namespace quenmar::test
