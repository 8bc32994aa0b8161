// The keeper program trusts nothing it is handed over its socket: every length is checked against what is
// left, and a hand-over is taken whole or not at all.
#include "platform/linux/ClipboardContents.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quenmar::platform::x11;

namespace {

Bytes bytes(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

KeeperHandOver stagedAndLater() {
    KeeperHandOver handOver;
    handOver.now.data = {{"org.nspasteboard.ConcealedType", {}},
                         {"text/plain;charset=utf-8", bytes("the rewrite \xe2\x9c\x93")}};
    handOver.later = KeeperHandOver::Later{{{{"text/plain;charset=utf-8", bytes("the person's")}}, {}}, 7250};
    handOver.watchMs = 6000;
    handOver.reached = {{0x2a00000, 4242}, {0x3c00000, 0}, {0, 0}};
    handOver.ours = {bytes("the target's copy"), bytes("")};
    handOver.target = 4321;
    return handOver;
}

// Every number is 8 bytes, least significant first, right after the 7 bytes of the magic.
void setNumber(std::string& encoded, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) encoded[at + std::size_t(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

TEST(KeeperHandOver, WhatIsEncodedIsDecodedTheSame) {
    for (const bool withLater : {true, false}) {
        SCOPED_TRACE(withLater);
        KeeperHandOver handOver = stagedAndLater();
        if (!withLater) handOver.later.reset();
        const auto decoded = decodeKeeperHandOver(encodeKeeperHandOver(handOver));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->now.data, handOver.now.data);
        EXPECT_TRUE(decoded->now.promised.empty());
        EXPECT_EQ(decoded->watchMs, 6000u);
        EXPECT_EQ(decoded->reached, handOver.reached);
        EXPECT_EQ(decoded->ours, handOver.ours);
        EXPECT_EQ(decoded->target, 4321);
        ASSERT_EQ(decoded->later.has_value(), withLater);
        if (withLater) {
            EXPECT_EQ(decoded->later->afterMs, 7250u);
            EXPECT_EQ(decoded->later->contents.data, handOver.later->contents.data);
        }
    }
    // Nothing to put back later (the person's clipboard was empty) is not the same as nothing later.
    KeeperHandOver emptyLater = stagedAndLater();
    emptyLater.later->contents = {};
    const auto decoded = decodeKeeperHandOver(encodeKeeperHandOver(emptyLater));
    ASSERT_TRUE(decoded && decoded->later);
    EXPECT_TRUE(decoded->later->contents.empty());
}

TEST(KeeperHandOver, AnythingButOneWholeHandOverIsRefused) {
    const std::string good = encodeKeeperHandOver(stagedAndLater());
    ASSERT_TRUE(decodeKeeperHandOver(good));
    KeeperHandOver tooLong = stagedAndLater();
    tooLong.later->afterMs = kLongestKeeperWaitMs + 1;
    KeeperHandOver watchTooLong = stagedAndLater();
    watchTooLong.watchMs = kLongestKeeperWaitMs + 1;
    KeeperHandOver reachedTooMany = stagedAndLater();
    reachedTooMany.reached.resize(kMostKeeperReached + 1);
    std::string targetBeyondAProcess = good;
    setNumber(targetBeyondAProcess, good.size() - 8, std::uint64_t(1) << 40);
    KeeperHandOver textsTooMany = stagedAndLater();
    textsTooMany.ours.resize(kMostKeeperTexts + 1);
    std::string hugeCount = good;
    setNumber(hugeCount, 7, ~std::uint64_t(0));
    std::string typeBeyondTheEnd = good;
    setNumber(typeBeyondTheEnd, 15, good.size());
    std::string laterFlagTwo = good;
    // The flag follows the first contents: find it by encoding them without a later part.
    KeeperHandOver nowOnly = stagedAndLater();
    nowOnly.later.reset();
    // The flag, then the watch and the count of programs reached, two numbers per program, the texts of ours
    // (a count, then each with its length) and the target.
    std::size_t after = 8 * (3 + 2 * nowOnly.reached.size()) + 8 + 8;
    for (const Bytes& text : nowOnly.ours) after += 8 + text.size();
    setNumber(laterFlagTwo, encodeKeeperHandOver(nowOnly).size() - after, 2);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"another magic", "QCLIP1\n" + good.substr(7)},
        {"cut short by one byte", good.substr(0, good.size() - 1)},
        {"cut within the magic", good.substr(0, 3)},
        {"a byte after the end", good + '\0'},
        {"a count of types beyond anything sent", hugeCount},
        {"a type's length beyond the end", typeBeyondTheEnd},
        {"a later flag other than 0 or 1", laterFlagTwo},
        {"a wait beyond the longest", encodeKeeperHandOver(tooLong)},
        {"a watch beyond the longest", encodeKeeperHandOver(watchTooLong)},
        {"more programs reached than a hand-over names", encodeKeeperHandOver(reachedTooMany)},
        {"a target beyond any process number", targetBeyondAProcess},
        {"more texts of ours than a hand-over names", encodeKeeperHandOver(textsTooMany)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeKeeperHandOver(c.bytes));
    }
}

// A hand-over carries at most kMostKeeperTypes types in each contents; one more is refused whole (a hundred
// thousand kept the keeper busy for minutes, searched once per type).
TEST(KeeperHandOver, TheNumberOfTypesIsBounded) {
    auto withTypes = [](std::uint64_t count, bool later) {
        ClipboardContents contents;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::string type = "application/x-type-" + std::to_string(i);
            contents.data.emplace_back(type, bytes("x"));
        }
        KeeperHandOver handOver = stagedAndLater();
        (later ? handOver.later->contents : handOver.now) = std::move(contents);
        return encodeKeeperHandOver(handOver);
    };
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "the later contents" : "the contents now");
        const auto atTheBound = decodeKeeperHandOver(withTypes(kMostKeeperTypes, later));
        ASSERT_TRUE(atTheBound);
        EXPECT_EQ((later ? atTheBound->later->contents : atTheBound->now).data.size(), kMostKeeperTypes);
        EXPECT_FALSE(decodeKeeperHandOver(withTypes(kMostKeeperTypes + 1, later)));
    }
}

// What the keeper gives another process of ours that asks for the person's contents: the bytes a process of
// ours gives (ClipboardHold::encode), which the asking process decodes (the same bytes are decoded there, in
// ClipboardHoldEncoding).
TEST(KeeperHandOver, TheHeldContentsAreTheBytesAProcessOfOursGives) {
    ClipboardContents contents;
    contents.data = {{"text/plain;charset=utf-8", bytes("x")}, {"image/png", {}}};
    const Bytes expected = {
        'Q', 'H', 'C', '1', 0,   0,   0,   1,   0,   0,   0,   2,                             //
        0,   0,   0,   24,  't', 'e', 'x', 't', '/', 'p', 'l', 'a', 'i', 'n', ';', 'c', 'h',  //
        'a', 'r', 's', 'e', 't', '=', 'u', 't', 'f', '-', '8', 0,   0,   0,   1,   'x',       //
        0,   0,   0,   9,   'i', 'm', 'a', 'g', 'e', '/', 'p', 'n', 'g', 0,   0,   0,   0};
    EXPECT_EQ(encodeHeldContents(contents), expected);
    EXPECT_EQ(encodeHeldContents({}), (Bytes{'Q', 'H', 'C', '1', 0, 0, 0, 0}));
}

}  // namespace
