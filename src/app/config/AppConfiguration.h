#pragma once

// Every user and administrator setting of the application in one value record, with its validation, the
// fallback used when validation fails, and where an endpoint lies (this computer, the private network or
// the public internet) with the warning shown before text is sent there. Everything here is pure.

#include "app/config/AIProvider.h"
#include "app/config/AppConfigurationError.h"
#include "app/config/HotKeyChoice.h"
#include "app/config/ManagedKnowledgeEmbedding.h"
#include "app/config/MetricEmbeddingProvider.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace quenmar {

struct SettledConfiguration;

// Who holds a value in force: an administrator's profile, the person's settings file, the environment, or
// no one (the built-in default, which follows the provider).
enum class SettingSource { administrator, settingsFile, environment, builtIn };
// The source of the value stored under a key.
using SettingSourceOf = std::function<SettingSource(const QString& key)>;

struct AppConfiguration {
    // Where an endpoint lies.
    struct EndpointExposure {
        enum class Kind { local, privateNetwork, publicAddress };
        Kind kind = Kind::publicAddress;
        QString host;  // lowercased; only for privateNetwork

        static EndpointExposure local() { return {Kind::local, {}}; }
        static EndpointExposure privateNetwork(QString host) {
            return {Kind::privateNetwork, std::move(host)};
        }
        static EndpointExposure publicAddress() { return {Kind::publicAddress, {}}; }
        friend bool operator==(const EndpointExposure&, const EndpointExposure&) = default;
    };

    // What the settings window fills in when the provider popup changes.
    struct ProviderFields {
        QString endpoint;
        QString model;
        bool allowRemoteOllama = false;
        bool authenticateWithAPIKey = false;
        std::optional<QString> anthropicWorkspaceID;
        friend bool operator==(const ProviderFields&, const ProviderFields&) = default;
    };

    // The outcome of `validated()`: the normalised copy, or the first check that failed.
    using Validation = std::variant<AppConfiguration, AppConfigurationError>;

    // User settings (1-19).
    AIProvider provider = AIProvider::ollama;
    QString ollamaURL =
        defaultEndpoint(AIProvider::ollama);  // the endpoint of every provider, despite the name
    QString model = defaultModel(AIProvider::ollama);
    bool allowRemoteOllama = false;
    qint64 timeoutMilliseconds = 30000;
    std::optional<double> temperature;    // unset: the provider's default
    std::optional<qint64> contextTokens;  // unset: ask the model
    QString metricEmbeddingURL;
    QString metricEmbeddingModel;
    QString metricEmbeddingProvider;  // "off", "builtin", "organization", or empty for not chosen
    HotKeyChoice hotKey = HotKeyChoice::commandShiftR;
    bool authenticateWithAPIKey = false;
    std::optional<AIProvider> cloudConsentProvider;
    std::optional<QString> cloudConsentEndpoint;
    std::optional<QString> anthropicWorkspaceID;
    bool allowClipboardFallback = true;
    bool sendsSurroundingText = false;
    bool checksQuenmarSite = true;
    bool extensionsEnabled = true;
    // Administrator settings (20-29): only a configuration profile or the environment sets them.
    std::optional<QString> privacyPolicyPath;
    std::optional<QString> privacyPolicyPublicKeyPath;
    std::optional<QString> privacyPolicyID;
    std::optional<qint64> privacyPolicyMinimumRevision;  // a present value below 1 blocks requests
    std::optional<QString> privacyPolicyStateDirectory;
    std::optional<QString> privacyReceiptPath;
    std::optional<QString> extensionLimits;  // JSON text
    std::optional<QString> auditForward;     // JSON text
    std::optional<bool> auditRequired;
    ManagedKnowledgeEmbedding knowledgeEmbeddingManaged;

    friend bool operator==(const AppConfiguration&, const AppConfiguration&) = default;

    // Limits shared with the settings window's field parsing.
    static constexpr qint64 kMinimumTimeoutMilliseconds = 1000;
    static constexpr qint64 kMaximumTimeoutMilliseconds = 300000;
    static constexpr qint64 kMinimumContextTokens = 512;
    static constexpr qint64 kMaximumContextTokens = 2000000;
    static constexpr double kMaximumTemperature = 2.0;
    static constexpr double kMaximumAnthropicTemperature = 1.0;

    // A normalised copy, or the first failing check's error. What is stored is judged by these checks
    // alone: a rule that only what is typed must pass (below) never turns a stored value that worked into
    // a failed launch.
    Validation validated() const;
    // `validated()` of what a person typed into the endpoint (`endpointTyped`: the field was theirs to
    // change, not an administrator's): a user name or password in it is refused as the first check after
    // the model, as it would reach the engine's environment with the next run. Save and the connection
    // test use it.
    Validation validatedAsTyped(bool endpointTyped) const;
    // The default configuration keeping this one's switches other than the connection's (see the settings
    // table) and every administrator field.
    AppConfiguration fallbackPreservingManagedControls() const;
    // What a loaded configuration runs on: `validated()` of this one in which each value that fails a check
    // falls back alone to its provider's default, as the settings table's rows say which values a check
    // judges (the first of them whose default no longer fails that check); every other value is kept. One
    // bad value must not cost the person any other setting. An administrator's value (`sourceOf`) gives way
    // only where no value of the person's can: theirs go first, down to their provider, which gives way to
    // another (the default first) that the administrator's values work with, taking the values no one set
    // along with it.
    SettledConfiguration validatedSettingAside(const SettingSourceOf& sourceOf) const;
    // As above, every value counting as the person's.
    SettledConfiguration validatedSettingAside() const;
    // Why this configuration fails `error`, for the person: one check covers rules that differ by provider.
    QString failureReason(AppConfigurationError error) const;
    // An endpoint an administrator sets counts as accepted for the provider, and as allowed when it is off
    // this computer.
    void acceptAdministratorsEndpoint();
    // The built-in defaults with `provider` and what goes with it: its endpoint and model, remote access
    // off, authentication on only where the provider takes nothing else.
    static AppConfiguration defaultsFor(AIProvider provider);

    // Consent is to where the text goes, not to who signs in there: it is compared and kept without the
    // endpoint's user name and password, so that an administrator's or the environment's address that
    // carries one never leaves its password in the settings file. None for an address whose login cannot
    // be taken out: no consent is kept for it.
    bool hasCurrentEndpointConsent() const;
    static std::optional<QString> consentAddress(const QString& endpoint);
    bool sendsContentOffDevice() const;
    QString inferenceDestinationDescription() const;
    std::optional<MetricEmbeddingProvider> explicitMetricEmbeddingProvider() const;

    // The endpoint text as `validated()` writes it for `provider` (trimmed, and for Ollama a bare server
    // address made its chat endpoint); the text unchanged when it is no URL.
    static QString normalizedEndpoint(const QString& endpoint, AIProvider provider);

    // Hosts are passed lowercased. Loopback: "localhost", any "*.localhost", an IPv4 literal in
    // 127.0.0.0/8 and the IPv6 loopback address (with or without brackets).
    static bool isLoopbackHost(const QString& host);
    static bool isPrivateHost(const QString& host);
    static EndpointExposure exposure(const QString& endpoint);
    static QString notice(const EndpointExposure& exposure, AIProvider provider, const QString& endpoint);
    static ProviderFields fields(AIProvider provider, const AppConfiguration& saved);
};

// A loaded value that failed its check and was set aside: the key it is stored under (empty for the
// connection as a whole), the check's error, the administrator's keys whose values it gave way to, and why
// in words (`failureReason`).
struct SetAsideValue {
    QString key;
    AppConfigurationError error;
    QStringList against{};
    QString reason{};
    friend bool operator==(const SetAsideValue&, const SetAsideValue&) = default;
};

struct SettledConfiguration {
    AppConfiguration configuration;  // valid and normalised
    QList<SetAsideValue> setAside;   // in the order they were found
};

}  // namespace quenmar
