/*
 * Derives the model-list URL from the configured address, builds the request for it, and reduces a
 * reply body to sorted, distinct names. request() and runningEndpoint() both start from
 * endpoint(), so a change to its path rules reaches both. Replies are handled in two passes:
 * rawNames() checks the shape and collects the names untouched, then models() trims, filters and
 * sorts them. Failures come back as error values, and no result is kept between calls.
 */
#include "app/config/ModelDiscovery.h"

#include "common/JsonRules.h"
#include "common/LocalizedCollator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <limits>

namespace quenmar {

// Each alternative of the variant needs a message() of its own; one without it would not compile
// here.
QString message(const ModelDiscoveryRequestError& error) {
    return std::visit([](const auto& value) { return value.message(); }, error);
}

namespace ModelDiscovery {
namespace {

// Path segments that name an inference operation rather than the API base. Exact and case-sensitive.
bool isInferenceSegment(const QString& segment) {
    static const QSet<QString> segments{QStringLiteral("chat"),      QStringLiteral("completions"),
                                        QStringLiteral("responses"), QStringLiteral("messages"),
                                        QStringLiteral("generate"),  QStringLiteral("invoke")};
    return segments.contains(segment);
}

// Empty parts are skipped, so leading, doubled and trailing slashes do not count: "/v1//chat/"
// gives "v1" and "chat".
QStringList segmentsOf(const QUrl& url) {
    return url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
}

// Replaces the path and leaves the rest of the URL alone. The segments are decoded text, as
// segmentsOf() returns them, so the path must be set in decoded mode; otherwise a literal percent
// sign could be read as the start of an escape.
std::optional<QUrl> withSegments(QUrl url, const QStringList& segments) {
    url.setPath(u'/' + segments.join(u'/'), QUrl::DecodedMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// A header value may not carry control characters: a line break would start a header of its own.
bool isHeaderSafe(const QString& value) {
    // Tab is the one character below 0x20 let through. Characters above 0x7f pass as well and are
    // sent as UTF-8.
    return std::none_of(value.cbegin(), value.cend(),
                        [](QChar c) { return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f; });
}

// A model name from one reply entry: absent and null are no name, other non-text values make the reply
// invalid.
bool optionalText(const QJsonObject& object, const QString& key, std::optional<QString>& text) {
    // On absent or null, `text` stays untouched, so the caller's empty optional means "no name"
    // while the return value means "still a valid reply".
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    text = value.toString();
    return true;
}

// One malformed entry makes the whole reply invalid, with one exception: an Ollama entry that has
// neither name is passed over.
std::optional<QStringList> rawNames(const QJsonObject& reply, AIProvider provider) {
    const QJsonValue list =
        reply.value(provider == AIProvider::ollama ? QStringLiteral("models") : QStringLiteral("data"));
    if (!list.isArray()) return std::nullopt;
    QStringList names;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject()) return std::nullopt;
        const QJsonObject model = entry.toObject();
        if (provider == AIProvider::ollama) {
            std::optional<QString> name;
            std::optional<QString> modelName;
            if (!optionalText(model, QStringLiteral("name"), name)) return std::nullopt;
            // Both fields are read before either is chosen, so a number in "model" rejects the
            // reply even when "name" is good.
            if (!optionalText(model, QStringLiteral("model"), modelName)) return std::nullopt;
            // Chosen before trimming: a blank "name" hides "model".
            if (name) {
                names.append(*name);
            } else if (modelName) {
                names.append(*modelName);
            }
        } else {
            const QJsonValue id = model.value(QStringLiteral("id"));
            if (!id.isString()) return std::nullopt;
            names.append(id.toString());
        }
    }
    return names;
}

}  // namespace

Result<QUrl, ModelDiscoveryError> endpoint(const AppConfiguration& configuration) {
    // The field `ollamaURL` holds the address for every provider. An address without a scheme is
    // refused: "localhost:11434" parses with "localhost" as its scheme and has no host.
    QUrl url(configuration.ollamaURL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return ModelDiscoveryError::invalidEndpoint();

    const bool ollama = configuration.provider == AIProvider::ollama;
    const QString listSegment = ollama ? QStringLiteral("tags") : QStringLiteral("models");
    // Only trailing segments are stripped: "/v1/chat/completions" shrinks to "/v1" and becomes
    // "/v1/models", while "/chat/v1" keeps its "chat". An empty path becomes "/api/tags" for
    // Ollama and "/v1/models" otherwise, and "/v1/models" stays as it is.
    QStringList segments = segmentsOf(url);
    while (!segments.isEmpty() && isInferenceSegment(segments.last())) segments.removeLast();
    if (segments.isEmpty()) segments.append(ollama ? QStringLiteral("api") : QStringLiteral("v1"));
    if (segments.last() != listSegment) segments.append(listSegment);

    const auto result = withSegments(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment), segments);
    if (!result) return ModelDiscoveryError::invalidEndpoint();
    return *result;
}

Result<std::optional<QUrl>, ModelDiscoveryError> runningEndpoint(const AppConfiguration& configuration) {
    // Success with an empty optional: the provider has no such list, which callers can tell from
    // an address that cannot be used.
    if (configuration.provider != AIProvider::ollama) return std::optional<QUrl>();
    auto list = endpoint(configuration);
    if (!list) return list.error();
    QStringList segments = segmentsOf(*list);
    // The last segment is overwritten next, so it must be the one endpoint() put there:
    // "/api/tags" turns into "/api/ps".
    if (segments.isEmpty() || segments.last() != QStringLiteral("tags"))
        return ModelDiscoveryError::invalidEndpoint();
    segments.last() = QStringLiteral("ps");
    const auto result = withSegments(*list, segments);
    if (!result) return ModelDiscoveryError::invalidEndpoint();
    return std::optional<QUrl>(*result);
}

Result<ModelDiscoveryRequest, ModelDiscoveryRequestError> request(const AppConfiguration& configuration,
                                                                  const std::optional<QString>& apiKey) {
    auto url = endpoint(configuration);
    if (!url) return ModelDiscoveryRequestError(url.error());

    ModelDiscoveryRequest request;
    request.url = *url;
    // A time-out of nothing would be no time-out at all: fall back to the default then.
    const qint64 timeout = configuration.timeoutMilliseconds;
    // The value is capped while still 64 bits wide; narrowing first could turn a large time-out
    // into a negative or tiny one.
    request.transferTimeout = timeout > 0 ? int(std::min<qint64>(timeout, std::numeric_limits<int>::max()))
                                          : ModelDiscoveryRequest::kDefaultTransferTimeout;

    // Checked ahead of the provider branches, so it covers both headers that carry the key. A key
    // with a line break is reported as missing; no key at all passes here and is judged below.
    if (apiKey && !isHeaderSafe(*apiKey)) return ModelDiscoveryRequestError(APIKeyStoreError::missing());
    if (configuration.provider == AIProvider::anthropic) {
        // Anthropic cannot go on without a key; for the other providers the request is then built
        // without an Authorization header.
        if (!apiKey) return ModelDiscoveryRequestError(APIKeyStoreError::missing());
        // An empty key is still sent as one.
        request.headers.append(ModelDiscoveryRequest::Header{"x-api-key", apiKey->toUtf8()});
        request.headers.append(ModelDiscoveryRequest::Header{"anthropic-version", "2023-06-01"});
        if (configuration.anthropicWorkspaceID) {
            if (!isHeaderSafe(*configuration.anthropicWorkspaceID)) {
                return ModelDiscoveryRequestError(ModelDiscoveryError::invalidEndpoint());
            }
            request.headers.append(ModelDiscoveryRequest::Header{
                "anthropic-workspace-id", configuration.anthropicWorkspaceID->toUtf8()});
        }
    } else if (apiKey) {
        request.headers.append(ModelDiscoveryRequest::Header{"Authorization", "Bearer " + apiKey->toUtf8()});
    }
    return request;
}

Result<QStringList, ModelDiscoveryError> models(const QByteArray& data, AIProvider provider) {
    const std::optional<QJsonValue> document = parseStrictJson(data);
    if (!document || !document->isObject()) return ModelDiscoveryError::invalidResponse();
    const std::optional<QStringList> raw = rawNames(document->toObject(), provider);
    if (!raw) return ModelDiscoveryError::invalidResponse();

    QStringList names;
    QSet<QString> seen;
    for (const QString& name : *raw) {
        const QString trimmed = name.trimmed();
        // Length and repeats are judged after trimming, so " a " and "a" count as one name and the
        // first keeps its place. A name of 1024 units stays, one of 1025 goes. Repeats must match
        // exactly: "Llama" and "llama" both remain.
        if (trimmed.isEmpty() || trimmed.size() > kLongestModelName || seen.contains(trimmed)) continue;
        seen.insert(trimmed);
        names.append(trimmed);
    }
    // A well-formed reply whose names were all dropped ends here too, apart from the
    // invalid-response case.
    if (names.isEmpty()) return ModelDiscoveryError::noModels();

    const QCollator collator = localizedCollator();
    // Stable, so names the collator holds equal, such as two that differ only in letter case, keep
    // the order of the reply.
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

}  // namespace ModelDiscovery
}  // namespace quenmar
