#pragma once

// The model provider a configuration talks to.

#include <QString>

#include <array>
#include <optional>

namespace quenmar {

enum class AIProvider { ollama, openAI, anthropic };

inline constexpr std::array<AIProvider, 3> kAllAIProviders{AIProvider::ollama, AIProvider::openAI,
                                                          AIProvider::anthropic};

inline QString rawValue(AIProvider provider) {
    switch (provider) {
        case AIProvider::ollama: return QStringLiteral("ollama");
        case AIProvider::openAI: return QStringLiteral("openai");
        case AIProvider::anthropic: return QStringLiteral("anthropic");
    }
    return {};
}

// Exact, case-sensitive.
inline std::optional<AIProvider> aiProviderFromRawValue(const QString& raw) {
    for (AIProvider provider : kAllAIProviders) {
        if (rawValue(provider) == raw) return provider;
    }
    return std::nullopt;
}

}  // namespace quenmar
