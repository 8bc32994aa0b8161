#include "app/conversations/core/AssistSource.h"
#include "common/RecordJson.h"

#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;

// A nested record with two required texts.
struct Source {
    QString command;
    QString name;

    static std::optional<Source> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr) {
        JsonObjectReader reader(value, error);
        Source source{reader.text("command"), reader.text("name")};
        if (!reader.ok()) return std::nullopt;
        return source;
    }
    bool operator==(const Source&) const = default;
};

// A record with one field of each kind, to drive the reader through its rules.
struct Sample {
    QString name;
    std::optional<qint64> count;
    std::optional<double> share;
    std::optional<bool> on;
    QList<Source> sources;

    static std::optional<Sample> fromJson(const QJsonValue& value, JsonDecodeError* error) {
        JsonObjectReader reader(value, error);
        Sample sample;
        sample.name = reader.text("name");
        sample.count = reader.optionalInteger("count");
        sample.share = reader.optionalNumber("share");
        sample.on = reader.optionalFlag("on");
        sample.sources = reader.records<Source>("sources");
        if (!reader.ok()) return std::nullopt;
        return sample;
    }
};

TEST(RecordJson, IntegersAreExactAndFractionsAreNotIntegers) {
    const auto big =
        Sample::fromJson(jsonObject(R"({"name":"n","count":9223372036854775807,"sources":[]})"), nullptr);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->count, std::numeric_limits<qint64>::max());

    const auto whole = Sample::fromJson(jsonObject(R"({"name":"n","count":3.0,"sources":[]})"), nullptr);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->count, 3);

    EXPECT_FALSE(Sample::fromJson(jsonObject(R"({"name":"n","count":3.5,"sources":[]})"), nullptr));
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
        JsonDecodeError error;
        EXPECT_FALSE(Sample::fromJson(jsonObject(c.json), &error)) << c.json;
        EXPECT_EQ(error.kind(), c.kind) << c.json;
        EXPECT_EQ(error.message(), QString::fromUtf8(c.description)) << c.json;
    }
}

// Maps by text key and lists of text lists: every value must be of its type, nulls included.
struct Filed {
    QMap<QString, QString> last;
    QMap<QString, QStringList> reports;
    QList<QStringList> perTurn;

    static std::optional<Filed> fromJson(const QJsonValue& value, JsonDecodeError* error) {
        JsonObjectReader reader(value, error);
        Filed filed{reader.textMap("last"), reader.textListMap("reports"), reader.textLists("perTurn")};
        if (!reader.ok()) return std::nullopt;
        return filed;
    }
};

TEST(RecordJson, MapsAndListsOfTextLists) {
    const auto filed = Filed::fromJson(
        jsonObject(
            R"({"last":{"pg":"db"},"reports":{"pg:db":["a","b"],"es:x":[]},"perTurn":[[],["pg:db"]]})"),
        nullptr);
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->last, (QMap<QString, QString>{{"pg", "db"}}));
    EXPECT_EQ(filed->reports, (QMap<QString, QStringList>{{"pg:db", {"a", "b"}}, {"es:x", {}}}));
    EXPECT_EQ(filed->perTurn, (QList<QStringList>{{}, {"pg:db"}}));
    EXPECT_EQ(QJsonValue(recordjson::object(filed->reports)),
              jsonObject(R"({"x":{"pg:db":["a","b"],"es:x":[]}})")["x"]);
    EXPECT_EQ(QJsonValue(recordjson::array(filed->perTurn)), jsonObject(R"({"x":[[],["pg:db"]]})")["x"]);

    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"last":[],"reports":{},"perTurn":[]})", "\"last\" is not an object."},
        {R"({"last":{"pg":null},"reports":{},"perTurn":[]})", "\"last.pg\" is not a text."},
        {R"({"last":{},"reports":{"pg:db":"a"},"perTurn":[]})", "\"reports.pg:db\" is not a list."},
        {R"({"last":{},"reports":{"pg:db":[1]},"perTurn":[]})", "\"reports.pg:db[0]\" is not a text."},
        {R"({"last":{},"reports":{},"perTurn":[["a"],null]})", "\"perTurn[1]\" is not a list."},
        {R"({"last":{},"reports":{}})", "\"perTurn\" is missing."},
    };
    for (const auto& c : cases) {
        JsonDecodeError error;
        EXPECT_FALSE(Filed::fromJson(jsonObject(c.json), &error)) << c.json;
        EXPECT_EQ(error.message(), "The engine's answer could not be read: " + QString::fromUtf8(c.message))
            << c.json;
    }
}

TEST(RecordJson, DocumentsThatAreNotJsonObjects) {
    for (const char* bytes : {"", "   ", "not json", "{\"name\":", "[1,2]"}) {
        JsonDecodeError error;
        EXPECT_FALSE(decodeJsonDocument<Source>(QByteArray(bytes), &error)) << bytes;
        EXPECT_FALSE(error.message().isEmpty());
    }
    JsonDecodeError error;
    decodeJsonDocument<Source>("nothing", &error);
    EXPECT_EQ(error.message(), "The engine's answer could not be read: it is not valid JSON.");
    decodeJsonDocument<Source>("[]", &error);
    EXPECT_EQ(error.message(), "The engine's answer could not be read: it is not an object.");

    const auto source = decodeJsonDocument<Source>("  {\"command\":\"pg\",\"name\":\"db1/orders\"}\n");
    ASSERT_TRUE(source);
    EXPECT_EQ(*source, (Source{"pg", "db1/orders"}));
}

TEST(RecordJson, LenientIntegerNeverFails) {
    struct Case {
        const char* value;
        std::optional<qint64> integer;
    };
    const Case cases[] = {
        {"5432", 5432},
        {R"("5432")", 5432},
        {R"("+5432")", 5432},
        {R"("-1")", -1},
        {R"("-9223372036854775808")", std::numeric_limits<qint64>::min()},
        {"3.0", 3},
        {R"("")", std::nullopt},
        {R"(" 5")", std::nullopt},
        {R"("5 ")", std::nullopt},
        {R"("5\n")", std::nullopt},
        {R"("5a")", std::nullopt},
        {R"("+")", std::nullopt},
        {R"("+-5")", std::nullopt},
        {R"("٥")", std::nullopt},
        {"5432.5", std::nullopt},
        {"true", std::nullopt},
        {"[]", std::nullopt},
        {"{}", std::nullopt},
        {"null", std::nullopt},
        {R"("9223372036854775808")", std::nullopt},
        {"9223372036854775808", std::nullopt},
    };
    for (const Case& c : cases) {
        const QByteArray json = QByteArray(R"({"port":)") + c.value + R"(,"after":"x"})";
        JsonDecodeError error;
        JsonObjectReader reader(jsonObject(json.constData()), &error);
        EXPECT_EQ(reader.lenientInteger("port"), c.integer) << c.value;
        EXPECT_EQ(reader.optionalText("after"), QStringLiteral("x")) << c.value;
        EXPECT_TRUE(reader.ok()) << c.value;
    }
    JsonObjectReader missing(jsonObject("{}"), nullptr);
    EXPECT_EQ(missing.lenientInteger("port"), std::nullopt);
}

TEST(RecordJson, OptionalMapsAreStrict) {
    const QJsonObject object = jsonObject(R"({"limits":{"maxPages":500,"maxDepth":3.0},"none":null,
        "sources":{"a":{"command":"pg","name":"x"}},"badLimit":{"maxPages":"50"},"badSource":{"a":{"command":"pg"}},
        "notMap":[1]})");
    JsonObjectReader reader(object, nullptr);
    EXPECT_EQ(reader.optionalIntegerMap("limits"),
              (QMap<QString, qint64>{{"maxPages", 500}, {"maxDepth", 3}}));
    EXPECT_EQ(reader.optionalIntegerMap("none"), std::nullopt);
    EXPECT_EQ(reader.optionalRecordMap<Source>("missing"), std::nullopt);
    EXPECT_EQ(reader.optionalRecordMap<Source>("sources"), (QMap<QString, Source>{{"a", Source{"pg", "x"}}}));
    EXPECT_TRUE(reader.ok());

    struct Case {
        const char* key;
        bool records;
        const char* message;
    };
    for (const Case& c : {Case{"badLimit", false, R"("badLimit.maxPages" is not an integer.)"},
                          Case{"badSource", true, R"("badSource.a.name" is missing.)"},
                          Case{"notMap", false, R"("notMap" is not an object.)"},
                          Case{"notMap", true, R"("notMap" is not an object.)"}}) {
        JsonDecodeError error;
        JsonObjectReader failing(object, &error);
        if (c.records) {
            EXPECT_EQ(failing.optionalRecordMap<Source>(c.key), std::nullopt);
        } else {
            EXPECT_EQ(failing.optionalIntegerMap(c.key), std::nullopt);
        }
        EXPECT_FALSE(failing.ok()) << c.key;
        EXPECT_EQ(error.message(), QStringLiteral("The engine's answer could not be read: ") + c.message)
            << c.key;
    }
}

}  // namespace
}  // namespace quenmar
