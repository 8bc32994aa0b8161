#include "app/conversations/core/AssistProgress.h"
#include "app/conversations/core/AssistRequest.h"
#include "app/conversations/core/AssistRequestRecord.h"
#include "app/conversations/core/AssistTask.h"

#include "support/JsonFixtures.h"

#include <QSet>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;
using test::reparsed;

std::optional<AssistProgress> line(const char* json) {
    return decodeJsonDocument<AssistProgress>(QByteArray(json));
}

TEST(AssistProgress, DecodesEveryFieldOfALine) {
    const auto progress = line(R"({"type":"progress","status":"ran","requestID":"R","question":"Q",
        "contextRequestID":"C","sql":"select 1","reason":"why","number":-9007199254740993,"exploring":true,
        "detail":"d","source":{"command":"pg","name":"db"},"text":"draft","unknown":[null]})");
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isProgress());
    EXPECT_EQ(progress->status, QString("ran"));
    EXPECT_EQ(progress->requestID, QString("R"));
    EXPECT_EQ(progress->question, QString("Q"));
    EXPECT_EQ(progress->contextRequestID, QString("C"));
    EXPECT_EQ(progress->sql, QString("select 1"));
    EXPECT_EQ(progress->reason, QString("why"));
    EXPECT_EQ(progress->number, -9007199254740993LL);
    EXPECT_EQ(progress->exploring, true);
    EXPECT_EQ(progress->detail, QString("d"));
    EXPECT_EQ(progress->source, (AssistSource{"pg", "db"}));
    EXPECT_EQ(progress->text, QString("draft"));

    const auto again = AssistProgress::fromJson(progress->toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(reparsed(again->toJson()), reparsed(progress->toJson()));
}

TEST(AssistProgress, MissingAndNullKeysAreAbsent) {
    const auto empty = line("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isProgress());
    EXPECT_TRUE(empty->toJson().isEmpty());

    const auto nulls =
        line(R"({"type":"progress","status":"answer-draft","text":null,"number":null,"source":null})");
    ASSERT_TRUE(nulls);
    EXPECT_TRUE(nulls->isProgress());
    EXPECT_FALSE(nulls->text);
    EXPECT_FALSE(nulls->number);
    EXPECT_FALSE(nulls->source);

    // A statement line without a type is no progress event.
    const auto untyped = line(R"({"status":"running","sql":"select 1"})");
    ASSERT_TRUE(untyped);
    EXPECT_FALSE(untyped->isProgress());
    EXPECT_FALSE(line(R"({"type":"Progress"})")->isProgress());
}

TEST(AssistProgress, MistypedValuesFailTheWholeLine) {
    for (const char* json : {
             R"({"type":"progress","number":"7"})",
             R"({"type":"progress","number":7.5})",
             R"({"type":"progress","exploring":"true"})",
             R"({"type":"progress","exploring":1})",
             R"({"type":"progress","source":{"command":"pg"}})",
             R"({"type":"progress","source":"pg:db"})",
             R"({"type":"progress","sql":["select 1"]})",
             R"({"type":7})",
             R"(["progress"])",
             "not json",
             "",
         }) {
        EXPECT_FALSE(line(json)) << json;
    }
}

TEST(AssistTask, RawValues) {
    EXPECT_EQ(rawValue(AssistTask::explain), "explain");
    EXPECT_EQ(rawValue(AssistTask::draftReply), "draft-reply");
    EXPECT_EQ(rawValue(AssistTask::translate), "translate");
    EXPECT_EQ(fromRawValue<AssistTask>("draft-reply"), AssistTask::draftReply);
    EXPECT_FALSE(fromRawValue<AssistTask>("Draft-Reply"));
    EXPECT_FALSE(fromRawValue<AssistTask>("draftReply"));
    EXPECT_EQ(allCases<AssistTask>(),
              (std::array{AssistTask::explain, AssistTask::draftReply, AssistTask::translate}));
    EXPECT_EQ(QSet<AssistTask>({AssistTask::explain, AssistTask::explain, AssistTask::translate}).size(), 2);
}

TEST(AssistRequestRecord, JsonBothWays) {
    const AssistRequestRecord withContext{"B", "How many?", "completed", QString("A")};
    EXPECT_EQ(reparsed(withContext.toJson()),
              jsonObject(R"({"id":"B","question":"How many?","status":"completed","contextRequestID":"A"})"));
    EXPECT_EQ(AssistRequestRecord::fromJson(withContext.toJson()), withContext);

    const AssistRequestRecord first{"A", "Hi", "pending", std::nullopt};
    EXPECT_EQ(reparsed(first.toJson()), jsonObject(R"({"id":"A","question":"Hi","status":"pending"})"));
    EXPECT_EQ(AssistRequestRecord::fromJson(jsonObject(R"({"id":"A","question":"Hi","status":"pending",
        "contextRequestID":null,"extra":1})")),
              first);

    for (const char* bad : {R"({"question":"q","status":"pending"})", R"({"id":"A","status":"pending"})",
                            R"({"id":"A","question":"q"})", R"({"id":1,"question":"q","status":"pending"})",
                            R"({"id":"A","question":"q","status":"pending","contextRequestID":2})"}) {
        EXPECT_FALSE(AssistRequestRecord::fromJson(jsonObject(bad))) << bad;
    }
}

TEST(AssistRequest, EqualWhenAllThreeTextsAre) {
    EXPECT_EQ((AssistRequest{"s", "b", "a"}), (AssistRequest{"s", "b", "a"}));
    EXPECT_NE((AssistRequest{"s", "b", "a"}), (AssistRequest{"s", "b", "x"}));
}

}  // namespace
}  // namespace quenmar
