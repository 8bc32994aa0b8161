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
        case AIProvider::ollama:
            return QStringLiteral("ollama");
        case AIProvider::openAI:
            return QStringLiteral("openai");
        case AIProvider::anthropic:
            return QStringLiteral("anthropic");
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

// The endpoint a provider starts from: the local chat endpoint for Ollama, the public API for the others.
QString defaultEndpoint(AIProvider provider);
QString defaultModel(AIProvider provider);
// "Ollama", "OpenAI-compatible", "Anthropic API": the provider's name in texts shown to the user.
QString displayName(AIProvider provider);
// Where the user's text goes with this provider, for the settings window and the endpoint warnings.
QString privacySummary(AIProvider provider);

// The host of the OpenAI default endpoint; an endpoint on it gets the provider's own privacy summary.
inline constexpr char kOpenAIDefaultHost[] = "api.openai.com";

}  // namespace quenmar
