#include "app/config/AIProvider.h"
#include "app/config/HotKeyChoice.h"
#include "app/config/MetricEmbeddingProvider.h"
#include "app/config/RewriteMode.h"

#include <gtest/gtest.h>

using namespace quenmar;

TEST(HotKeyChoice, TableOfChoices) {
    struct Row {
        HotKeyChoice choice;
        const char* raw;
        const char* title;
        std::uint32_t keyCode;
        std::uint32_t modifiers;
    };
    const Row rows[] = {
        {HotKeyChoice::commandShiftR, "commandShiftR", "Super+Shift+R", 15, 0x0300},
        {HotKeyChoice::commandOptionR, "commandOptionR", "Super+Alt+R", 15, 0x0900},
        {HotKeyChoice::controlShiftR, "controlShiftR", "Ctrl+Shift+R", 15, 0x1200},
        {HotKeyChoice::controlOptionR, "controlOptionR", "Ctrl+Alt+R", 15, 0x1800},
        {HotKeyChoice::commandShiftV, "commandShiftV", "Super+Shift+V", 9, 0x0300},
    };
    ASSERT_EQ(allCases<HotKeyChoice>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(allCases<HotKeyChoice>()[i], row.choice);
        EXPECT_EQ(rawValue(row.choice), row.raw);
        EXPECT_EQ(fromRawValue<HotKeyChoice>(row.raw), row.choice);
        EXPECT_EQ(title(row.choice), QString::fromUtf8(row.title));
        EXPECT_EQ(keyCode(row.choice), row.keyCode);
        EXPECT_EQ(carbonModifiers(row.choice), row.modifiers);
    }
    for (const char* other : {"CommandShiftR", "", "commandshiftr", "commandShiftR "}) {
        EXPECT_EQ(fromRawValue<HotKeyChoice>(other), std::nullopt) << other;
    }
}

TEST(RewriteMode, TableOfModes) {
    const std::tuple<RewriteMode, const char*, const char*> rows[] = {
        {RewriteMode::grammar, "grammar", "Fix grammar"},
        {RewriteMode::professional, "professional", "Professional"},
        {RewriteMode::friendly, "friendly", "Friendly"},
        {RewriteMode::concise, "concise", "Concise"},
        {RewriteMode::technical, "technical", "Clear technical"},
        {RewriteMode::sanitize, "sanitize", "Sanitize"},
        {RewriteMode::summarize, "summarize", "Summarize"},
        {RewriteMode::keyPoints, "key-points", "Key points"},
    };
    ASSERT_EQ(allCases<RewriteMode>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& [mode, raw, name] = rows[i];
        EXPECT_EQ(allCases<RewriteMode>()[i], mode);
        EXPECT_EQ(rawValue(mode), raw);
        EXPECT_EQ(fromRawValue<RewriteMode>(raw), mode);
        EXPECT_EQ(title(mode), name);
    }
    for (const char* other : {"keyPoints", "KEY-POINTS", "keypoints", "Grammar", ""}) {
        EXPECT_EQ(fromRawValue<RewriteMode>(other), std::nullopt) << other;
    }
}

TEST(AIProvider, RawValuesAndNames) {
    EXPECT_EQ(fromRawValue<AIProvider>("openai"), AIProvider::openAI);
    EXPECT_EQ(fromRawValue<AIProvider>("OpenAI"), std::nullopt);
    EXPECT_EQ(displayName(AIProvider::ollama), "Ollama");
    EXPECT_EQ(displayName(AIProvider::openAI), "OpenAI-compatible");
    EXPECT_EQ(displayName(AIProvider::anthropic), "Anthropic API");
    EXPECT_TRUE(defaultEndpoint(AIProvider::openAI).startsWith("https://"));
    EXPECT_TRUE(defaultEndpoint(AIProvider::openAI).endsWith("/v1/responses"));
    EXPECT_TRUE(defaultEndpoint(AIProvider::anthropic).startsWith("https://"));
    EXPECT_TRUE(defaultEndpoint(AIProvider::anthropic).endsWith("/v1/messages"));
    EXPECT_EQ(fromRawValue<MetricEmbeddingProvider>("organization"), MetricEmbeddingProvider::organization);
    EXPECT_EQ(fromRawValue<MetricEmbeddingProvider>("Off"), std::nullopt);
}
