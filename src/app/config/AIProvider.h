#pragma once

// The model provider a configuration talks to.

#include "common/RawValues.h"

#include <QString>

namespace quenmar {

enum class AIProvider { ollama, openAI, anthropic };

constexpr RawValueTable<AIProvider, 3> rawValueTable(AIProvider) {
    return {{{AIProvider::ollama, "ollama"},
             {AIProvider::openAI, "openai"},
             {AIProvider::anthropic, "anthropic"}}};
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
