#include "app/config/AppConfiguration.h"

#include "app/config/AppSettingsTable.h"
#include "app/config/UrlUserInfo.h"

#include <QStringList>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cmath>
#include <cstring>

namespace quenmar {
namespace {

// An endpoint as the engine will read it: strict parsing, so that text with spaces or stray characters is
// no URL rather than a silently repaired one.
std::optional<QUrl> parseURL(const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// The lowercased host of a parsed endpoint, or nothing when it does not parse or has no host.
std::optional<QString> hostOf(const QString& endpoint) {
    const auto url = parseURL(endpoint);
    if (!url) return std::nullopt;
    const QString host = url->host().toLower();
    if (host.isEmpty()) return std::nullopt;
    return host;
}

bool isOneOfTheLocalOllamaHosts(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

// A decimal number 0-255 written without leading zeros. A leading zero would be read as octal by URL
// parsers, so "0127" is not 127.
std::optional<int> canonicalOctet(const QString& part) {
    if (part.isEmpty() || part.size() > 3) return std::nullopt;
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    if (part.size() > 1 && part.front() == QLatin1Char('0')) return std::nullopt;
    const int value = part.toInt();
    if (value > 255) return std::nullopt;
    return value;
}

// A decimal integer 0-255 (digits only).
std::optional<int> decimalOctet(const QString& part) {
    if (part.isEmpty()) return std::nullopt;
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const int value = part.toInt(&ok);
    if (!ok || value > 255) return std::nullopt;
    return value;
}

// A bare Ollama server address means its chat endpoint.
QString endpointText(QUrl url, AIProvider provider) {
    if (provider == AIProvider::ollama && (url.path().isEmpty() || url.path() == QLatin1String("/")))
        url.setPath(QStringLiteral("/api/chat"));
    return url.toString(QUrl::FullyEncoded);
}

QString withoutBrackets(const QString& host) {
    if (host.size() >= 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        return host.mid(1, host.size() - 2);
    }
    return host;
}

}  // namespace

AppConfiguration::Validation AppConfiguration::validated() const {
    const QString trimmedURL = ollamaURL.trimmed();
    const QString trimmedModel = model.trimmed();
    const std::optional<QString> trimmedWorkspace =
        anthropicWorkspaceID ? std::optional<QString>(anthropicWorkspaceID->trimmed()) : std::nullopt;

    if (trimmedModel.isEmpty()) return AppConfigurationError::invalidModel;

    auto url = parseURL(trimmedURL);
    if (!url) return AppConfigurationError::invalidEndpoint;
    const QString scheme = url->scheme().toLower();
    const QString host = url->host().toLower();
    if (scheme.isEmpty() || host.isEmpty()) return AppConfigurationError::invalidEndpoint;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return AppConfigurationError::invalidEndpoint;
    }
    const bool isHTTP = scheme == QLatin1String("http");
    const bool isHTTPS = scheme == QLatin1String("https");

    if (provider == AIProvider::ollama && !allowRemoteOllama) {
        if (!isOneOfTheLocalOllamaHosts(host)) return AppConfigurationError::remoteEndpointRequiresOptIn;
        if (!isHTTP) return AppConfigurationError::localEndpointMustUseHTTP;
    }
    if ((provider == AIProvider::openAI || authenticateWithAPIKey) && !isHTTPS) {
        // An OpenAI-compatible server on this computer may use plain HTTP, with or without a key.
        const bool localOpenAI = provider == AIProvider::openAI && isHTTP && isLoopbackHost(host);
        if (!localOpenAI) return AppConfigurationError::authenticationRequiresHTTPS;
    }
    if (provider == AIProvider::anthropic) {
        if (!isHTTPS) return AppConfigurationError::authenticationRequiresHTTPS;
        if (!authenticateWithAPIKey) return AppConfigurationError::cloudProviderRequiresAuthentication;
        if (trimmedWorkspace && !trimmedWorkspace->isEmpty() &&
            !trimmedWorkspace->startsWith(QLatin1String("wrkspc_"))) {
            return AppConfigurationError::invalidAnthropicWorkspaceID;
        }
    }
    if (temperature) {
        const double maximum =
            provider == AIProvider::anthropic ? kMaximumAnthropicTemperature : kMaximumTemperature;
        if (!std::isfinite(*temperature) || *temperature < 0 || *temperature > maximum) {
            return AppConfigurationError::invalidTemperature;
        }
    }
    if (contextTokens && (*contextTokens < kMinimumContextTokens || *contextTokens > kMaximumContextTokens)) {
        return AppConfigurationError::invalidContextTokens;
    }
    if (timeoutMilliseconds < kMinimumTimeoutMilliseconds ||
        timeoutMilliseconds > kMaximumTimeoutMilliseconds) {
        return AppConfigurationError::invalidTimeout;
    }
    AppConfiguration result = *this;
    result.ollamaURL = endpointText(*url, provider);
    result.model = trimmedModel;
    result.anthropicWorkspaceID =
        trimmedWorkspace && !trimmedWorkspace->isEmpty() ? trimmedWorkspace : std::nullopt;
    if (cloudConsentEndpoint) {
        const auto consent = parseURL(cloudConsentEndpoint->trimmed());
        if (consent && !consent->scheme().isEmpty() && !consent->host().isEmpty()) {
            result.cloudConsentEndpoint = consentAddress(consent->toString(QUrl::FullyEncoded));
        }
    }
    return result;
}

AppConfiguration::Validation AppConfiguration::validatedAsTyped(bool endpointTyped) const {
    if (model.trimmed().isEmpty()) return AppConfigurationError::invalidModel;
    // Told before anything else about the endpoint: whoever typed a password into it should know.
    if (endpointTyped && urlCarriesUserInfo(ollamaURL.trimmed()))
        return AppConfigurationError::endpointCarriesUserInfo;
    return validated();
}

AppConfiguration AppConfiguration::fallbackPreservingManagedControls() const {
    AppConfiguration fallback;
    // The connection's switches go with the endpoint; the others are kept.
    for (const SwitchSetting& row : switchSettings()) {
        if (row.place != SwitchPlace::connection) fallback.*row.member = this->*row.member;
    }
    fallback.privacyPolicyPath = privacyPolicyPath;
    fallback.privacyPolicyPublicKeyPath = privacyPolicyPublicKeyPath;
    fallback.privacyPolicyID = privacyPolicyID;
    fallback.privacyPolicyMinimumRevision = privacyPolicyMinimumRevision;
    fallback.privacyPolicyStateDirectory = privacyPolicyStateDirectory;
    fallback.privacyReceiptPath = privacyReceiptPath;
    fallback.extensionLimits = extensionLimits;
    fallback.auditForward = auditForward;
    fallback.auditRequired = auditRequired;
    fallback.knowledgeEmbeddingManaged = knowledgeEmbeddingManaged;
    return fallback;
}

QString AppConfiguration::normalizedEndpoint(const QString& endpoint, AIProvider provider) {
    const auto url = parseURL(endpoint.trimmed());
    return url ? endpointText(*url, provider) : endpoint;
}

AppConfiguration AppConfiguration::defaultsFor(AIProvider provider) {
    AppConfiguration defaults;
    const ProviderFields own = fields(provider, defaults);
    defaults.provider = provider;
    defaults.ollamaURL = own.endpoint;
    defaults.model = own.model;
    defaults.allowRemoteOllama = own.allowRemoteOllama;
    defaults.authenticateWithAPIKey = own.authenticateWithAPIKey;
    return defaults;
}

namespace {

const QString kProviderKey = QStringLiteral("provider");

// Who may give way while a configuration settles, beside the person's values, which always may.
struct Yielding {
    bool provider = false;        // the person's provider, to another one
    bool administrators = false;  // the administrator's values, and at last the connection as a whole
};

// Settles a configuration check by check (see `validatedSettingAside`).
class Settling {
public:
    explicit Settling(const SettingSourceOf& sourceOf) : sourceOf_(sourceOf) {}

    // The person's values give way first; then, where `yielding` allows, their provider, for each other
    // provider in turn, settled on from there without it and without the administrator's; then the
    // administrator's values, and at last the connection as a whole. None when the values allowed to give
    // way cannot settle it.
    std::optional<SettledConfiguration> settle(SettledConfiguration settled, Yielding yielding) const;

private:
    // A check that failed, and the administrator's keys among the values it judges.
    struct Failure {
        AppConfigurationError error;
        QStringList against;
    };

    bool isAdministrators(const QString& key) const { return sourceOf_(key) == SettingSource::administrator; }
    Failure failureOf(AppConfigurationError error) const;
    // `key` set aside by `failure` while `c` ran.
    static SetAsideValue aside(const QString& key, const Failure& failure, const AppConfiguration& c);
    // Sets aside one value of the person's (or of the administrator's) that the failed check judges and
    // whose default mends it; false when none does.
    bool yieldOne(SettledConfiguration& settled, const Failure& failure, bool administrators) const;
    // Whether the failed check judges the provider, and the provider is the person's.
    bool providerMayYield(const Failure& failure) const {
        return valueSetting(kProviderKey)->fallsBackOn.contains(failure.error.kind()) &&
               !isAdministrators(kProviderKey);
    }
    // The configuration settled under another provider than the person's, or none.
    std::optional<SettledConfiguration> underAnotherProvider(const SettledConfiguration& settled,
                                                             const Failure& failure) const;
    // `c` under `provider`, taking along the values no one set: they are the provider's own.
    AppConfiguration withProvider(const AppConfiguration& c, AIProvider provider) const;

    const SettingSourceOf& sourceOf_;
};

std::optional<SettledConfiguration> Settling::settle(SettledConfiguration settled, Yielding yielding) const {
    AppConfiguration& c = settled.configuration;
    // Each failed check sets aside one value it judges whose default mends it. No value is set aside
    // twice, and the defaults pass every check, so this ends.
    for (;;) {
        const AppConfiguration::Validation validation = c.validated();
        if (const auto* valid = std::get_if<AppConfiguration>(&validation)) {
            c = *valid;
            return settled;
        }
        const Failure failure = failureOf(std::get<AppConfigurationError>(validation));
        if (yieldOne(settled, failure, false)) continue;
        if (yielding.provider && providerMayYield(failure)) {
            if (auto done = underAnotherProvider(settled, failure)) return done;
        }
        if (!yielding.administrators) return std::nullopt;
        if (yieldOne(settled, failure, true)) continue;
        // No value's default alone mends the check: the connection as a whole falls back.
        settled.setAside.append(aside(QString(), failure, c));
        c = c.fallbackPreservingManagedControls();
    }
}

Settling::Failure Settling::failureOf(AppConfigurationError error) const {
    Failure failure{error, {}};
    for (const TableSetting& setting : everySetting()) {
        if (setting.judges(error) && isAdministrators(setting.key)) failure.against << setting.key;
    }
    return failure;
}

SetAsideValue Settling::aside(const QString& key, const Failure& failure, const AppConfiguration& c) {
    QStringList others = failure.against;
    others.removeAll(key);
    return SetAsideValue{key, failure.error, others, c.failureReason(failure.error)};
}

bool Settling::yieldOne(SettledConfiguration& settled, const Failure& failure, bool administrators) const {
    AppConfiguration& c = settled.configuration;
    const AppConfiguration defaults = AppConfiguration::defaultsFor(c.provider);
    for (const TableSetting& setting : everySetting()) {
        if (!setting.judges(failure.error) || isAdministrators(setting.key) != administrators) continue;
        AppConfiguration fallen = c;
        setting.copy(defaults, fallen);
        if (fallen == c) continue;
        // A default under which the same check still fails is put back, so that a pair (an endpoint and
        // its key) loses only the value at fault.
        const AppConfiguration::Validation retried = fallen.validated();
        const auto* still = std::get_if<AppConfigurationError>(&retried);
        if (still && *still == failure.error) continue;
        settled.setAside.append(aside(setting.key, failure, c));
        c = fallen;
        return true;
    }
    return false;
}

std::optional<SettledConfiguration> Settling::underAnotherProvider(const SettledConfiguration& settled,
                                                                   const Failure& failure) const {
    const AppConfiguration& c = settled.configuration;
    for (const AIProvider other : {AIProvider::ollama, AIProvider::openAI, AIProvider::anthropic}) {
        if (other == c.provider) continue;
        SettledConfiguration next{withProvider(c, other), settled.setAside};
        next.setAside.append(aside(kProviderKey, failure, c));
        // From there neither the provider nor the administrator's values give way again.
        if (auto done = settle(std::move(next), Yielding{})) return done;
    }
    return std::nullopt;
}

AppConfiguration Settling::withProvider(const AppConfiguration& c, AIProvider provider) const {
    AppConfiguration moved = c;
    const AppConfiguration own = AppConfiguration::defaultsFor(provider);
    for (const TableSetting& setting : everySetting()) {
        if (sourceOf_(setting.key) == SettingSource::builtIn) setting.copy(own, moved);
    }
    moved.provider = provider;
    if (isAdministrators(QStringLiteral("ollamaURL"))) moved.acceptAdministratorsEndpoint();
    return moved;
}

}  // namespace

SettledConfiguration AppConfiguration::validatedSettingAside(const SettingSourceOf& sourceOf) const {
    const SettledConfiguration start{*this, {}};
    const Settling settling(sourceOf);
    // Without any value of the administrator's giving way, if the person's can settle it.
    if (auto settled = settling.settle(start, Yielding{.provider = true})) return *settled;
    return *settling.settle(start, Yielding{.provider = true, .administrators = true});
}

SettledConfiguration AppConfiguration::validatedSettingAside() const {
    return validatedSettingAside([](const QString&) { return SettingSource::settingsFile; });
}

QString AppConfiguration::failureReason(AppConfigurationError error) const {
    if (error != AppConfigurationError::authenticationRequiresHTTPS) return error.message();
    switch (provider) {
        case AIProvider::anthropic:
            return QStringLiteral("Anthropic endpoints require HTTPS.");
        case AIProvider::openAI:
            return QStringLiteral("Remote OpenAI-compatible endpoints require HTTPS.");
        case AIProvider::ollama:
            break;
    }
    return QStringLiteral("API-key authentication requires HTTPS.");
}

void AppConfiguration::acceptAdministratorsEndpoint() {
    if (provider != AIProvider::ollama) {
        cloudConsentProvider = provider;
        cloudConsentEndpoint = consentAddress(ollamaURL);
        return;
    }
    const auto host = hostOf(ollamaURL);
    if (host && !isOneOfTheLocalOllamaHosts(*host)) allowRemoteOllama = true;
}

bool AppConfiguration::hasCurrentEndpointConsent() const {
    if (provider == AIProvider::ollama) return true;
    const auto address = consentAddress(ollamaURL);
    return cloudConsentProvider == provider && cloudConsentEndpoint && address &&
           consentAddress(*cloudConsentEndpoint) == address;
}

std::optional<QString> AppConfiguration::consentAddress(const QString& endpoint) {
    return urlWithoutUserInfo(endpoint);
}

bool AppConfiguration::sendsContentOffDevice() const {
    if (provider != AIProvider::ollama) return true;
    const auto host = hostOf(ollamaURL);
    if (!host) return true;
    return !isLoopbackHost(*host);
}

QString AppConfiguration::inferenceDestinationDescription() const {
    const auto host = hostOf(ollamaURL);
    return QStringLiteral("the configured ") + displayName(provider) + QStringLiteral(" endpoint at ") +
           host.value_or(QStringLiteral("the configured endpoint"));
}

std::optional<MetricEmbeddingProvider> AppConfiguration::explicitMetricEmbeddingProvider() const {
    if (const auto chosen = fromRawValue<MetricEmbeddingProvider>(metricEmbeddingProvider)) return chosen;
    if (!metricEmbeddingURL.trimmed().isEmpty() && !metricEmbeddingModel.trimmed().isEmpty()) {
        return MetricEmbeddingProvider::organization;
    }
    return std::nullopt;
}

bool AppConfiguration::isLoopbackHost(const QString& rawHost) {
    const QString host = rawHost.toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;

    const QString bare = withoutBrackets(host);
    if (bare.contains(QLatin1Char(':'))) {
        // Any spelling of ::1 (a URL's host may carry a zone, "::1%lo"); an IPv4-mapped 127.x is not one.
        const qsizetype zone = bare.lastIndexOf(QLatin1Char('%'));
        const QByteArray address = (zone < 0 ? bare : bare.left(zone)).toUtf8();
        in6_addr parsed{};
        return !address.contains('\0') && inet_pton(AF_INET6, address.constData(), &parsed) == 1 &&
               std::memcmp(&parsed, &in6addr_loopback, sizeof parsed) == 0;
    }

    // Only a dotted-quad literal in 127.0.0.0/8: a name such as "127.example.com" is resolved by DNS and may
    // be anywhere.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        if (!canonicalOctet(part)) return false;
    }
    return *canonicalOctet(parts[0]) == 127;
}

bool AppConfiguration::isPrivateHost(const QString& rawHost) {
    const QString host = withoutBrackets(rawHost);
    if (host.startsWith(QLatin1String("fc")) || host.startsWith(QLatin1String("fd")) ||
        host.startsWith(QLatin1String("fe80:"))) {
        return host.contains(QLatin1Char(':'));
    }
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    int octets[4];
    for (int i = 0; i < 4; ++i) {
        const auto octet = decimalOctet(parts[i]);
        if (!octet) return false;
        octets[i] = *octet;
    }
    const int first = octets[0];
    const int second = octets[1];
    return first == 10 || (first == 169 && second == 254) || (first == 172 && second >= 16 && second <= 31) ||
           (first == 192 && second == 168);
}

AppConfiguration::EndpointExposure AppConfiguration::exposure(const QString& endpoint) {
    const auto host = hostOf(endpoint);
    if (!host) return EndpointExposure::publicAddress();
    if (isLoopbackHost(*host)) return EndpointExposure::local();
    if (isPrivateHost(*host)) return EndpointExposure::privateNetwork(*host);
    return EndpointExposure::publicAddress();
}

QString AppConfiguration::notice(const EndpointExposure& exposure, AIProvider provider,
                                 const QString& endpoint) {
    switch (exposure.kind) {
        case EndpointExposure::Kind::local:
            return QStringLiteral(
                "Local first hop. Quenmar sends text to an endpoint on this computer. Quenmar cannot see "
                "whether that endpoint forwards it elsewhere.");
        case EndpointExposure::Kind::privateNetwork:
            return QStringLiteral("Private network. Quenmar sends text to ") + exposure.host +
                   QStringLiteral(", which is not a public ") +
                   QStringLiteral("address. Quenmar cannot see what that endpoint does with it — if it ") +
                   QStringLiteral("forwards to a cloud provider, that provider's terms apply.");
        case EndpointExposure::Kind::publicAddress:
            break;
    }
    const auto host = hostOf(endpoint);
    switch (provider) {
        case AIProvider::ollama:
            return QStringLiteral("Public address. Quenmar sends text to ") +
                   host.value_or(QStringLiteral("another network")) + QStringLiteral(", which is outside ") +
                   QStringLiteral("your private network. Confirm you trust that endpoint and the path ") +
                   QStringLiteral("to it before use.");
        case AIProvider::anthropic:
            return privacySummary(AIProvider::anthropic);
        case AIProvider::openAI:
            if (host == QLatin1String(kOpenAIDefaultHost)) return privacySummary(AIProvider::openAI);
            return QStringLiteral("Public OpenAI-compatible endpoint. Quenmar sends text to ") +
                   host.value_or(QStringLiteral("the configured endpoint")) + QStringLiteral(". ") +
                   QStringLiteral(
                       "The endpoint operator's routing, retention and organization policies apply.");
    }
    return {};
}

AppConfiguration::ProviderFields AppConfiguration::fields(AIProvider provider,
                                                          const AppConfiguration& saved) {
    if (provider == saved.provider) {
        return {saved.ollamaURL, saved.model, saved.allowRemoteOllama, saved.authenticateWithAPIKey,
                saved.anthropicWorkspaceID};
    }
    return {defaultEndpoint(provider), defaultModel(provider), false, provider == AIProvider::anthropic,
            std::nullopt};
}

}  // namespace quenmar
