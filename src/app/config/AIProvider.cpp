/*
 * Maps a provider to the endpoint and model a configuration starts from, and to the name and
 * privacy text the user reads. The functions keep no state and can be called in any order;
 * privacySummary builds its sentence on displayName.
 */
#include "app/config/AIProvider.h"

namespace quenmar {

QString defaultEndpoint(AIProvider provider) {
    switch (provider) {
        case AIProvider::ollama:
            return QStringLiteral("http://127.0.0.1:11434/api/chat");
        case AIProvider::openAI:
            // Shares its host constant with AppConfiguration::notice, which compares an endpoint's
            // host against it. If the two differed, the default endpoint would no longer get the
            // provider's own privacy summary.
            return QStringLiteral("https://") + QLatin1String(kOpenAIDefaultHost) +
                   QStringLiteral("/v1/responses");
        case AIProvider::anthropic:
            return QStringLiteral("https://api.anthropic.com/v1/messages");
    }
    return {};
}

QString defaultModel(AIProvider provider) {
    switch (provider) {
        case AIProvider::ollama:
            return QStringLiteral("gemma3");
        case AIProvider::openAI:
            return QStringLiteral("gpt-5-mini");
        case AIProvider::anthropic:
            return QStringLiteral("claude-sonnet-5");
    }
    return {};
}

QString displayName(AIProvider provider) {
    switch (provider) {
        case AIProvider::ollama:
            return QStringLiteral("Ollama");
        case AIProvider::openAI:
            return QStringLiteral("OpenAI-compatible");
        case AIProvider::anthropic:
            return QStringLiteral("Anthropic API");
    }
    return {};
}

QString privacySummary(AIProvider provider) {
    // Only Ollama gets the local wording; any other value falls to the text that says content
    // leaves this computer.
    if (provider == AIProvider::ollama) {
        return QStringLiteral(
            "Local or organization-managed inference. Quenmar sends text only to the configured Ollama "
            "endpoint.");
    }
    return QStringLiteral(
               "Selected text, bounded surrounding context, and rewrite instructions leave this computer and "
               "are sent to ") +
           displayName(provider) +
           QStringLiteral(
               ". Your provider account, contract, retention settings, and organization policy apply.");
}

}  // namespace quenmar
