#include "app/assist/core/AnswerDetail.h"
#include "app/assist/core/AskFileResult.h"
#include "app/assist/core/LogSessionKey.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

constexpr const char* kNoAnswer = "The file could not be read: the engine gave no answer.";
constexpr const char* kUnread = "The file could not be read.";

TEST(AskFileResult, ParseTable) {
    struct Case {
        const char* name;
        const char* reply;
        AskFileOutcome expected;
    };
    const Case cases[] = {
        {"read", R"({"ok":true,"name":"notes.txt","text":"hello","bytes":5})",
         AskFileContent{"notes.txt", "hello"}},
        {"trimmed first", " \n\t{\"ok\":true,\"name\":\"a\",\"text\":\"\"}\r\n ", AskFileContent{"a", ""}},
        {"unknown keys ignored", R"({"ok":true,"name":"a","text":"t","mime":"text/plain"})",
         AskFileContent{"a", "t"}},
        {"engine error", R"({"ok":false,"error":"notes.pdf is encrypted."})",
         AskFileFailure{"notes.pdf is encrypted."}},
        {"failure without error", R"({"ok":false})", AskFileFailure{kUnread}},
        {"ok without text", R"({"ok":true,"name":"a"})", AskFileFailure{kUnread}},
        {"ok without name but error", R"({"ok":true,"text":"t","error":"odd"})", AskFileFailure{"odd"}},
        {"blank error", R"({"ok":false,"error":"  "})", AskFileFailure{kUnread}},
        {"null optionals", R"({"ok":false,"name":null,"error":null})", AskFileFailure{kUnread}},
        {"empty reply", "", AskFileFailure{kNoAnswer}},
        {"not json", "Traceback (most recent call last)", AskFileFailure{kNoAnswer}},
        {"ok missing", R"({"name":"a","text":"t"})", AskFileFailure{kNoAnswer}},
        {"ok not a flag", R"({"ok":"true","name":"a","text":"t"})", AskFileFailure{kNoAnswer}},
        {"bytes a fraction", R"({"ok":true,"name":"a","text":"t","bytes":1.5})", AskFileFailure{kNoAnswer}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AskFileResult::parse(QString::fromUtf8(c.reply)), c.expected) << c.name;
}

TEST(LogSessionKey, TwoUpperCaseUuidsJoined) {
    int calls = 0;
    const QString key = makeLogSessionKey([&] {
        return ++calls == 1 ? QUuid("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}")
                            : QUuid("{0000000a-0000-0000-0000-00000000000b}");
    });
    EXPECT_EQ(key, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0000000A-0000-0000-0000-00000000000B");

    const QString real = makeLogSessionKey();
    EXPECT_EQ(real.size(), 72);
    EXPECT_EQ(real, real.toUpper());
    EXPECT_NE(real.left(36), real.mid(36));
    EXPECT_NE(real, makeLogSessionKey());
}

TEST(AnswerDetail, RawValues) {
    EXPECT_EQ(rawValue(AnswerDetail::brief), "brief");
    EXPECT_EQ(rawValue(AnswerDetail::normal), "normal");
    EXPECT_EQ(rawValue(AnswerDetail::detailed), "detailed");
    EXPECT_EQ(fromRawValue<AnswerDetail>("detailed"), AnswerDetail::detailed);
    EXPECT_FALSE(fromRawValue<AnswerDetail>("Brief"));
}

}  // namespace
}  // namespace quenmar
