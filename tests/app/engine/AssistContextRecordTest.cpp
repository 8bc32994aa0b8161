#include "app/engine/AssistAddedFile.h"
#include "app/engine/AssistContext.h"
#include "app/engine/AssistTurn.h"

#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using Status = AssistChatResponsePayload::Status;
using test::jsonObject;
using test::reparsed;

TEST(AssistContext, FromStatus) {
    struct Case {
        const char* name;
        Status status;
        double fraction;
        qint64 percent;
        qint64 used;
        qint64 remaining;
        bool windowKnown;
    };
    const Case cases[] = {
        {"only used", Status{{}, {}, 1200, {}, {}, {}}, 0, 0, 1200, 0, true},
        {"eighth rounds half up", Status{0.125, {}, {}, {}, {}, {}}, 0.125, 13, 0, 0, true},
        {"three tenths", Status{0.3, {}, {}, {}, {}, {}}, 0.3, 30, 0, 0, true},
        {"above full caps at 100", Status{1.7, {}, {}, {}, {}, {}}, 1.7, 100, 0, 0, true},
        {"negative half away from zero", Status{-0.125, {}, {}, {}, {}, {}}, -0.125, -13, 0, 0, true},
        {"percent given wins", Status{0.9, 50, {}, 10, {}, {}}, 0.9, 50, 0, 10, true},
        {"unknown window zeroes", Status{0.8, 80, 3000, 500, {}, false}, 0, 0, 3000, 0, false},
    };
    for (const Case& c : cases) {
        const AssistContext context = AssistContext::from(c.status, std::nullopt);
        EXPECT_DOUBLE_EQ(context.fraction, c.fraction) << c.name;
        EXPECT_EQ(context.percent, c.percent) << c.name;
        EXPECT_EQ(context.used, c.used) << c.name;
        EXPECT_EQ(context.remaining, c.remaining) << c.name;
        EXPECT_EQ(context.windowKnown, c.windowKnown) << c.name;
        EXPECT_EQ(context.state, QString("")) << c.name;
    }
    EXPECT_EQ(AssistContext::from(Status{{}, {}, {}, {}, QString("full"), {}}, QString("8K")).state, "full");
    EXPECT_EQ(AssistContext::from(Status{}, QString("8K")).window, QString("8K"));
}

TEST(AssistContext, UsageLines) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);

    const AssistContext unknown = AssistContext::from(Status{0.8, {}, 3000, {}, {}, false}, std::nullopt);
    EXPECT_EQ(unknown.usageLines(english),
              (QStringList{"Context window  not reported", "Used            3,000 tokens"}));

    const AssistContext known =
        AssistContext::from(Status{{}, 37, 12000, 20768, {}, true}, QString("32K tokens"));
    EXPECT_EQ(known.usageLines(english),
              (QStringList{"Context window  32K tokens",
                           QString::fromUtf8("Used            12,000 tokens \u2014 37%"),
                           "Left            20,768 tokens"}));

    // The user's locale decides the grouping.
    const QLocale german(QLocale::German, QLocale::Germany);
    const QStringList germanLines = known.usageLines(german);
    ASSERT_GE(germanLines.size(), 3);
    EXPECT_EQ(germanLines.at(2), "Left            20.768 tokens");
}

// Both records are written with exactly their two keys and read back only when both are texts.
TEST(TurnAndAddedFileRecords, ExactlyTwoTextKeys) {
    EXPECT_EQ(reparsed(AssistTurn{"user", "Hi"}.toJson()), jsonObject(R"({"role":"user","content":"Hi"})"));
    EXPECT_EQ(reparsed(AssistAddedFile{"a.txt", "A"}.toJson()), jsonObject(R"({"name":"a.txt","text":"A"})"));
    EXPECT_EQ(AssistTurn::fromJson(jsonObject(R"({"role":"assistant","content":"","x":1})")),
              (AssistTurn{"assistant", ""}));
    EXPECT_EQ(AssistAddedFile::fromJson(jsonObject(R"({"name":"b.md","text":"B","bytes":1})")),
              (AssistAddedFile{"b.md", "B"}));

    struct Case {
        const char* json;
        bool turn;  // decodes as a turn
        bool file;  // decodes as an added file
    };
    const Case cases[] = {
        {R"({"role":"user","content":"c"})", true, false},
        {R"({"name":"n","text":"t"})", false, true},
        {R"({"role":"user"})", false, false},
        {R"({"role":"user","content":null})", false, false},
        {R"({"role":1,"content":"c"})", false, false},
        {R"({"name":"n"})", false, false},
        {R"({"name":"n","text":["t"]})", false, false},
        {R"({"name":null,"text":"t"})", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssistTurn::fromJson(jsonObject(c.json)).has_value(), c.turn) << c.json;
        EXPECT_EQ(AssistAddedFile::fromJson(jsonObject(c.json)).has_value(), c.file) << c.json;
    }
}

}  // namespace
}  // namespace quenmar
