#pragma once

// The model list of the configured endpoint: where it is, the authenticated request for it, and the sorted
// model names of its reply; for Ollama also where the list of models loaded in memory is. Nothing here sends
// anything (see ModelDiscoveryFetch for that).

#include "app/config/AIProvider.h"
#include "app/config/APIKeyStoreError.h"
#include "app/config/AppConfiguration.h"
#include "app/config/ModelDiscoveryError.h"
#include "app/config/ModelDiscoveryRequest.h"
#include "common/Result.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

namespace quenmar {

// request() fails with a discovery error, or with APIKeyStoreError `missing` for Anthropic without a key.
using ModelDiscoveryRequestError = std::variant<ModelDiscoveryError, APIKeyStoreError>;
QString message(const ModelDiscoveryRequestError& error);

namespace ModelDiscovery {

// The model-list URL: the endpoint's path without trailing inference segments ("chat", "completions",
// "responses", "messages", "generate", "invoke"), the provider's base ("api", "v1") when nothing is left, and
// "tags" (Ollama) or "models" appended unless already last; no query or fragment.
Result<QUrl, ModelDiscoveryError> endpoint(const AppConfiguration& configuration);

// Ollama's running-models URL (the list URL with "tags" replaced by "ps"); nothing for other providers.
Result<std::optional<QUrl>, ModelDiscoveryError> runningEndpoint(const AppConfiguration& configuration);

// The GET request for endpoint(): the configuration's time-out and the provider's authentication headers.
Result<ModelDiscoveryRequest, ModelDiscoveryRequestError> request(const AppConfiguration& configuration,
                                                                  const std::optional<QString>& apiKey);

// The longest model name kept, in UTF-16 units: real names are far shorter, and the model box measures
// every name it holds.
inline constexpr qsizetype kLongestModelName = 1024;

// The model names of a reply body: trimmed, blanks, repeats and names longer than `kLongestModelName`
// dropped, in the order a file browser sorts names (letter case ignored, digit runs by value).
Result<QStringList, ModelDiscoveryError> models(const QByteArray& data, AIProvider provider);

}  // namespace ModelDiscovery
}  // namespace quenmar
