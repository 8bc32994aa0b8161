/*
 * Decodes two kinds of status record from JSON and checks which keys are required, what an absent
 * value becomes and what is written back. Both refuse the whole record when a required key is
 * missing or a value has the wrong type, while unknown keys are ignored. In PlainWebStatus the
 * optional fields stay empty when absent; in AssistSourceStatus a missing ok is read as true.
 */
#include "app/engine/AssistSourceStatus.h"
#include "app/engine/PlainWebStatus.h"

#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;
using test::reparsed;

TEST(PlainWebStatus, DecodingTable) {
    const auto minimal = PlainWebStatus::fromJson(jsonObject(R"({"available":true})"));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal, (PlainWebStatus{true, std::nullopt, std::nullopt, std::nullopt}));

    const auto full = PlainWebStatus::fromJson(jsonObject(
        R"({"available":false,"reason":"policy","message":"Blocked.","approval":true,"later":[1]})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (PlainWebStatus{false, QString("policy"), QString("Blocked."), true}));

    // An explicit null reads the same as a missing key, so approval stays unset and does not turn
    // into false.
    const auto nulls = PlainWebStatus::fromJson(
        jsonObject(R"({"available":false,"reason":null,"message":null,"approval":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*nulls, (PlainWebStatus{false, std::nullopt, std::nullopt, std::nullopt}));

    // There is no conversion to a flag: neither 1 nor "yes" counts as true.
    for (const char* bad : {R"({})", R"({"available":null})", R"({"available":"yes"})", R"({"available":1})",
                            R"({"available":true,"reason":3})", R"({"available":true,"approval":"no"})"}) {
        EXPECT_FALSE(PlainWebStatus::fromJson(jsonObject(bad))) << bad;
    }
}

TEST(AssistSourceStatus, OkDefaultsToTrue) {
    // Left without its closing brace on purpose; each tail adds it, with or without an ok key in
    // front.
    const char* base =
        R"({"command":"pg","name":"db1/orders","title":"Connected","tooltip":"Read 2 min ago")";
    struct Case {
        const char* tail;
        bool ok;
    };
    for (const Case& c : {Case{"}", true}, Case{R"(,"ok":null})", true}, Case{R"(,"ok":false})", false},
                          Case{R"(,"ok":true,"extra":"x"})", true}}) {
        const QByteArray json = QByteArray(base) + c.tail;
        const auto status = AssistSourceStatus::fromJson(jsonObject(json.constData()));
        ASSERT_TRUE(status) << json.constData();
        EXPECT_EQ(status->ok, c.ok) << json.constData();
        EXPECT_FALSE(status->readAt);
    }
}

TEST(AssistSourceStatus, RequiredKeysAndTypes) {
    // The first four lack one required key each; the last three carry a title, ok or readAt of the
    // wrong type.
    for (const char* bad : {
             R"({"name":"n","title":"t","tooltip":"p"})",
             R"({"command":"pg","title":"t","tooltip":"p"})",
             R"({"command":"pg","name":"n","tooltip":"p"})",
             R"({"command":"pg","name":"n","title":"t"})",
             R"({"command":"pg","name":"n","title":5,"tooltip":"p"})",
             R"({"command":"pg","name":"n","title":"t","tooltip":"p","ok":"false"})",
             R"({"command":"pg","name":"n","title":"t","tooltip":"p","readAt":12})",
         }) {
        EXPECT_FALSE(AssistSourceStatus::fromJson(jsonObject(bad))) << bad;
    }
}

TEST(AssistSourceStatus, WritesOkAlwaysAndReadAtOnlyWhenPresent) {
    // ok is written although true is also the default on reading; the empty readAt is left out.
    AssistSourceStatus status{"es", "logs", "Ready", "All good", true, std::nullopt};
    EXPECT_EQ(reparsed(status.toJson()),
              jsonObject(R"({"command":"es","name":"logs","title":"Ready","tooltip":"All good","ok":true})"));
    status.ok = false;
    status.readAt = "2024-05-01T10:00:00Z";
    const auto back = AssistSourceStatus::fromJson(status.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, status);
}

}  // namespace
}  // namespace quenmar
