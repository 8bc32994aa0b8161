/*
 * Checks how JSON from the engine becomes typed records, and what is reported when it does not
 * fit. Sample::fromJson passes one JsonObjectReader over its fields, nested AssistSource records
 * included, and asks once at the end whether all of them read. A failure gives no record and,
 * where the caller passed an error, fills in its kind and a sentence naming the value by its path.
 * Later tests start from raw bytes, where invalid JSON and a document that is not an object get
 * different sentences, and end with AssistSource itself.
 */
#include "app/extensions/core/AssistSource.h"
#include "app/extensions/core/RecordJson.h"

#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;

// A record with one field of each kind, to drive the reader through its rules.
struct Sample {
    QString name;
    // These three may be missing: the first test's JSON leaves out share and on and still reads. A
    // value that is present but of the wrong type fails the whole record.
    std::optional<qint64> count;
    std::optional<double> share;
    std::optional<bool> on;
    QList<AssistSource> sources;

    static std::optional<Sample> fromJson(const QJsonValue& value, JsonDecodeError* error) {
        JsonObjectReader reader(value, error);
        Sample sample;
        sample.name = reader.text("name");
        sample.count = reader.optionalInteger("count");
        sample.share = reader.optionalNumber("share");
        sample.on = reader.optionalFlag("on");
        sample.sources = reader.records<AssistSource>("sources");
        // The fields above are read without a check between them, so this one decides for all.
        // After a failure the half-filled sample is dropped.
        if (!reader.ok()) return std::nullopt;
        return sample;
    }
};

TEST(RecordJson, IntegersAreExactAndFractionsAreNotIntegers) {
    // This is 2^63 - 1, the largest qint64. A double cannot hold it and would round to 2^63, so
    // the exact match shows that integers do not pass through one.
    const auto big =
        Sample::fromJson(jsonObject(R"({"name":"n","count":9223372036854775807,"sources":[]})"), nullptr);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->count, std::numeric_limits<qint64>::max());

    // The value decides, not the spelling: 3.0 is whole and reads as 3, while 3.5 below is refused
    // and not cut to 3.
    const auto whole = Sample::fromJson(jsonObject(R"({"name":"n","count":3.0,"sources":[]})"), nullptr);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->count, 3);

    EXPECT_FALSE(Sample::fromJson(jsonObject(R"({"name":"n","count":3.5,"sources":[]})"), nullptr));
    // One more than the maximum is refused, neither clamped nor wrapped.
    EXPECT_FALSE(
        Sample::fromJson(jsonObject(R"({"name":"n","count":9223372036854775808,"sources":[]})"), nullptr));

    // A double field takes integers too.
    const auto share = Sample::fromJson(jsonObject(R"({"name":"n","share":1,"sources":[]})"), nullptr);
    ASSERT_TRUE(share);
    EXPECT_EQ(share->share, 1.0);
}

TEST(RecordJson, ErrorsNameTheOffendingValue) {
    struct Case {
        const char* json;
        JsonDecodeError::Case kind;
        const char* description;
    };
    // A null counts as a missing key, and the number 1 is not taken for true. List positions start
    // at 0: in the fourth case the first source is complete and the second lacks its name, so the
    // path is sources[1].name.
    const Case cases[] = {
        {R"({"sources":[]})", JsonDecodeError::Case::missingKey,
         "The engine's answer could not be read: \"name\" is missing."},
        {R"({"name":null,"sources":[]})", JsonDecodeError::Case::missingKey,
         "The engine's answer could not be read: \"name\" is missing."},
        {R"({"name":"n","on":1,"sources":[]})", JsonDecodeError::Case::wrongType,
         "The engine's answer could not be read: \"on\" is not true or false."},
        {R"({"name":"n","sources":[{"command":"pg","name":"a"},{"command":"pg"}]})",
         JsonDecodeError::Case::missingKey,
         "The engine's answer could not be read: \"sources[1].name\" is missing."},
        {R"({"name":"n","sources":[7]})", JsonDecodeError::Case::wrongType,
         "The engine's answer could not be read: \"sources[0]\" is not an object."},
        {R"({"name":"n","sources":{}})", JsonDecodeError::Case::wrongType,
         "The engine's answer could not be read: \"sources\" is not a list."},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a kind left by an earlier one cannot pass for this one's.
        JsonDecodeError error;
        EXPECT_FALSE(Sample::fromJson(jsonObject(c.json), &error)) << c.json;
        EXPECT_EQ(error.kind, c.kind) << c.json;
        EXPECT_EQ(error.description(), QString::fromUtf8(c.description)) << c.json;
    }
}

TEST(RecordJson, DocumentsThatAreNotJsonObjects) {
    // Empty, blank, not JSON, cut off in the middle, and valid JSON whose top level is a list:
    // none gives a record, and each leaves a description.
    for (const char* bytes : {"", "   ", "not json", "{\"name\":", "[1,2]"}) {
        JsonDecodeError error;
        EXPECT_FALSE(decodeJsonDocument<AssistSource>(QByteArray(bytes), &error)) << bytes;
        EXPECT_FALSE(error.description().isEmpty());
    }
    // Used for both calls below, so the second failure must replace the first one's description.
    JsonDecodeError error;
    decodeJsonDocument<AssistSource>("nothing", &error);
    EXPECT_EQ(error.description(), "The engine's answer could not be read: it is not valid JSON.");
    decodeJsonDocument<AssistSource>("[]", &error);
    EXPECT_EQ(error.description(), "The engine's answer could not be read: it is not an object.");

    // Spaces before the object and a newline after it are allowed, and the error argument may be
    // left out.
    const auto source = decodeJsonDocument<AssistSource>("  {\"command\":\"pg\",\"name\":\"db1/orders\"}\n");
    ASSERT_TRUE(source);
    EXPECT_EQ(*source, (AssistSource{"pg", "db1/orders"}));
}

TEST(AssistSource, BothKeysRequiredAndValueEquality) {
    // An unknown key is ignored, but below a missing key or a number in place of the name gives no
    // source.
    EXPECT_EQ(AssistSource::fromJson(jsonObject(R"({"command":"es","name":"logs","extra":true})")),
              (AssistSource{"es", "logs"}));
    EXPECT_FALSE(AssistSource::fromJson(jsonObject(R"({"command":"es"})")));
    EXPECT_FALSE(AssistSource::fromJson(jsonObject(R"({"name":"logs"})")));
    EXPECT_FALSE(AssistSource::fromJson(jsonObject(R"({"command":"es","name":3})")));
    EXPECT_EQ((AssistSource{"pg", "orders"}).toJson(), jsonObject(R"({"command":"pg","name":"orders"})"));
    // The same name under another command is another source, which is why key() joins both: pg and
    // orders give "pg:orders".
    EXPECT_NE((AssistSource{"pg", "orders"}), (AssistSource{"mysql", "orders"}));
    EXPECT_EQ((AssistSource{"pg", "orders"}).key(), "pg:orders");
}

}  // namespace
}  // namespace quenmar
