/*
 * Pins down the JSON exchanged with the engine in single-shot requests. Requests are turned into
 * JSON and compared as parsed objects, so key order and spacing play no part. Replies go the other
 * way: fromJson gives nothing when a required key is missing or a value has the wrong type, and
 * from() then turns a decoded reply into the result type, filling in defaults for what was left
 * out. Optional keys may be absent or null, and unknown keys are ignored.
 */
#include "app/engine/AssistRequestPayload.h"
#include "app/engine/AssistResponsePayload.h"
#include "app/engine/AssistResult.h"
#include "app/engine/DocumentSummaryRequestPayload.h"
#include "app/engine/DocumentSummaryResponsePayload.h"
#include "app/engine/RewriteRequestPayload.h"
#include "app/engine/RewriteResponsePayload.h"
#include "app/engine/RewrittenText.h"
#include "app/engine/TranslationLanguage.h"

#include "support/JsonFixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;
using test::reparsed;

TEST(RewriteRequestPayload, WritesEveryKeyAndReadsBack) {
    // Empty contexts are written as empty strings and not left out, so the four keys are present
    // even without surrounding text.
    const RewriteRequestPayload payload{"teh cat", "", "", "TextEdit"};
    EXPECT_EQ(reparsed(payload.toJson()), jsonObject(R"({"selectedText":"teh cat","contextBefore":"",
        "contextAfter":"","sourceApplication":"TextEdit"})"));

    const auto back = RewriteRequestPayload::fromJson(payload.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), payload.toJson());
}

// One reply and what should become of it. When decodes is false the test stops after the first
// check, so text and placeholders are not read and stay empty in the table.
struct RewriteReplyCase {
    const char* name;
    const char* json;
    bool decodes;
    QString text;
    QStringList placeholders;
};

// GoogleTest finds PrintTo through the type's namespace and uses it to show the parameter in
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const RewriteReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class RewriteResponsePayloadTable : public ::testing::TestWithParam<RewriteReplyCase> {};

TEST_P(RewriteResponsePayloadTable, DecodesAsTheRulesSay) {
    const RewriteReplyCase& c = GetParam();
    const auto reply = RewriteResponsePayload::fromJson(jsonObject(c.json));
    // Checked before the early return, so a reply that decodes when it should not fails here
    // instead of being passed over.
    ASSERT_EQ(reply.has_value(), c.decodes);
    if (!reply) return;
    const RewrittenText result = RewrittenText::from(*reply);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.placeholders, c.placeholders);
}

// Each name becomes part of the test's name, so it has to be unique and made of letters and
// digits. In the table null placeholders are read as none, while null text is refused, and one
// entry that is not text, as in ["a",1], refuses the whole reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, RewriteResponsePayloadTable,
    ::testing::Values(
        RewriteReplyCase{"OnlyText", R"({"replacementText":"The cat"})", true, "The cat", {}},
        RewriteReplyCase{"NullPlaceholders", R"({"replacementText":"x","placeholders":null})", true, "x", {}},
        RewriteReplyCase{"Placeholders",
                         R"({"replacementText":"[HOST-1]","placeholders":["[HOST-1]"]})",
                         true,
                         "[HOST-1]",
                         {"[HOST-1]"}},
        RewriteReplyCase{"SingleSpaceIsText", R"({"replacementText":" "})", true, " ", {}},
        RewriteReplyCase{"TextKeptUntrimmed", R"({"replacementText":"  a \n"})", true, "  a \n", {}},
        RewriteReplyCase{
            "ExtraKeysIgnored", R"({"replacementText":"x","mode":"grammar","n":1})", true, "x", {}},
        RewriteReplyCase{"MissingText", R"({"placeholders":[]})", false, {}, {}},
        RewriteReplyCase{"NullText", R"({"replacementText":null})", false, {}, {}},
        RewriteReplyCase{"TextNotAString", R"({"replacementText":5})", false, {}, {}},
        RewriteReplyCase{
            "PlaceholdersNotAList", R"({"replacementText":"x","placeholders":"a"})", false, {}, {}},
        RewriteReplyCase{
            "PlaceholderNotText", R"({"replacementText":"x","placeholders":["a",1]})", false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssistRequestPayload, CarriesTheRequestUnchanged) {
    // The outer spaces and the newline matter: trimming in the payload would change what the user
    // selected.
    const AssistRequest request{"  selected ", "before\n", ""};
    const AssistRequestPayload payload = AssistRequestPayload::from(request);
    EXPECT_EQ(reparsed(payload.toJson()),
              jsonObject(R"({"selectedText":"  selected ","contextBefore":"before\n","contextAfter":""})"));
}

TEST(AssistResponsePayload, MinimalReplyGivesDefaultsInTheResult) {
    const auto reply =
        AssistResponsePayload::fromJson(jsonObject(R"({"text":"It means…","model":"llama3"})"));
    ASSERT_TRUE(reply);
    // The reply keeps absent values apart from given ones; the result replaces them with 0, an
    // empty list or an empty text, except for the target language, which stays unset.
    const AssistResult result = AssistResult::from(AssistTask::explain, *reply);
    EXPECT_EQ(result.task, AssistTask::explain);
    EXPECT_EQ(result.text, QStringLiteral("It means…"));
    EXPECT_EQ(result.omittedCharacters, 0);
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(result.reasoning, QString(""));
    EXPECT_FALSE(result.targetLanguageName);
    EXPECT_EQ(result.model, "llama3");
    EXPECT_FALSE(reply->promptTokens);
    EXPECT_FALSE(reply->completionTokens);
}

TEST(AssistResponsePayload, FullReplyKeepsEveryValueExactly) {
    // The count is 2^53 + 1. A double would round it to 9007199254740992, so the number has to
    // stay an integer both when read and when written.
    const auto reply = AssistResponsePayload::fromJson(jsonObject(R"({"text":"Hola","model":"m",
        "targetLanguageName":"Spanish","omittedCharacters":9007199254740993,"warnings":["cut"],
        "reasoning":"r","promptTokens":12,"completionTokens":3,"extra":{"a":1}})"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->omittedCharacters, 9007199254740993LL);  // beyond a double's exact range
    EXPECT_EQ(reply->promptTokens, 12);
    EXPECT_EQ(reply->completionTokens, 3);
    EXPECT_EQ(test::reparsed(reply->toJson()).value("omittedCharacters").toInteger(), 9007199254740993LL);
    const AssistResult result = AssistResult::from(AssistTask::translate, *reply);
    EXPECT_EQ(result.targetLanguageName, QStringLiteral("Spanish"));
    EXPECT_EQ(result.warnings, QStringList{"cut"});
    EXPECT_EQ(result.reasoning, "r");
    EXPECT_EQ(reparsed(reply->toJson()),
              reparsed(AssistResponsePayload::fromJson(reply->toJson())->toJson()));
}

TEST(AssistResponsePayload, UndecodableReplies) {
    // Each entry breaks a single rule. A bad optional value refuses the whole reply and is not
    // replaced by its default. The 1e30 is far beyond the signed 64-bit limit of about 9.2e18.
    const char* const replies[] = {
        R"({"text":"only text"})",                              // model is required
        R"({"model":"m"})",                                     // text is required
        R"({"text":"t","model":null})",                         // null required key
        R"({"text":"t","model":"m","omittedCharacters":2.5})",  // a fraction where an integer belongs
        R"({"text":"t","model":"m","omittedCharacters":"3"})",  // a text where an integer belongs
        R"({"text":"t","model":"m","warnings":"w"})",           // a text where a list belongs
        R"({"text":"t","model":"m","promptTokens":true})",      // a flag where an integer belongs
        R"({"text":"t","model":"m","completionTokens":1e30})",  // too large for 64 bits
    };
    for (const char* reply : replies) {
        EXPECT_FALSE(AssistResponsePayload::fromJson(jsonObject(reply))) << reply;
    }
}

TEST(AssistResponsePayload, NullOptionalKeysReadAsAbsent) {
    // Null means absent for optional keys only; a null model is refused in UndecodableReplies.
    const auto reply = AssistResponsePayload::fromJson(jsonObject(R"({"text":"t","model":"m",
        "targetLanguageName":null,"omittedCharacters":null,"warnings":null,"reasoning":null})"));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->targetLanguageName);
    EXPECT_FALSE(reply->omittedCharacters);
    EXPECT_FALSE(reply->warnings);
    EXPECT_FALSE(reply->reasoning);
    // Written back, absent values are left out rather than written as null.
    EXPECT_EQ(reparsed(reply->toJson()), jsonObject(R"({"text":"t","model":"m"})"));
}

TEST(DocumentSummaryPayloads, RequestAndReply) {
    EXPECT_EQ(reparsed(DocumentSummaryRequestPayload{"Chapter 1"}.toJson()),
              jsonObject(R"({"documentText":"Chapter 1"})"));

    const auto reply = DocumentSummaryResponsePayload::fromJson(
        jsonObject(R"({"summaryText":"S","sectionsProcessed":4,"durationMs":1200,"model":"m","x":0})"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->summaryText, "S");
    EXPECT_EQ(reply->sectionsProcessed, 4);
    EXPECT_EQ(reply->durationMs, 1200);
    EXPECT_EQ(reply->model, "m");

    // The first reply lacks durationMs and the second gives it as text, which is not converted
    // even though it reads as a number.
    EXPECT_FALSE(DocumentSummaryResponsePayload::fromJson(
        jsonObject(R"({"summaryText":"S","sectionsProcessed":4,"model":"m"})")));
    EXPECT_FALSE(DocumentSummaryResponsePayload::fromJson(
        jsonObject(R"({"summaryText":"S","sectionsProcessed":4,"durationMs":"1200","model":"m"})")));
}

TEST(TranslationLanguage, RawValuesAreExact) {
    EXPECT_EQ(rawValue(TranslationLanguage::english), "english");
    EXPECT_EQ(rawValue(TranslationLanguage::spanish), "spanish");
    // Lookup is exact: a capital letter or an empty text gives no language.
    EXPECT_EQ(fromRawValue<TranslationLanguage>("spanish"), TranslationLanguage::spanish);
    EXPECT_FALSE(fromRawValue<TranslationLanguage>("Spanish"));
    EXPECT_FALSE(fromRawValue<TranslationLanguage>(""));
    // The order of the cases matters too, with English first.
    EXPECT_EQ(allCases<TranslationLanguage>()[0], TranslationLanguage::english);
}

}  // namespace
}  // namespace quenmar
