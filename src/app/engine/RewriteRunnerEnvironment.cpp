// The engine's environment: everything it learns about the settings and secrets, never on the command line.

#include "app/config/APIKeyStoring.h"
#include "app/config/ConnectionSecretStoring.h"
#include "app/config/EmbeddingKeyStoring.h"
#include "app/engine/RewriteRunner.h"
#include "platform/Preferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QUrl>

namespace quenmar {
namespace {

// Only the administrator's values from the settings may reach the engine, never ones inherited from our
// own environment: all of these go before any is set.
const QStringList& policyVariables() {
    static const QStringList names{
        QLatin1String(engine_variable::privacyPolicyPath),
        QLatin1String(engine_variable::privacyPolicyPublicKeyPath),
        QLatin1String(engine_variable::privacyPolicyID),
        QLatin1String(engine_variable::privacyPolicyMinimumRevision),
        QLatin1String(engine_variable::privacyPolicyStateDirectory),
        QLatin1String(engine_variable::privacyReceiptPath),
        QLatin1String(engine_variable::extensionLimits),
        QLatin1String(engine_variable::auditForward),
        QLatin1String(engine_variable::auditRequired),
        QLatin1String(engine_variable::knowledgeEmbeddingManaged),
        QLatin1String(engine_variable::knowledgeEmbeddingManagedError),
        QLatin1String(engine_variable::knowledgeEmbeddingManagedState),
        QLatin1String(engine_variable::allowUnsignedPrivacyPolicy),
    };
    return names;
}

EnvironmentVariables processEnvironment() {
    EnvironmentVariables environment;
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    for (const QString& name : inherited.keys()) environment.insert(name, inherited.value(name));
    return environment;
}

std::optional<QString> processVariable(const QString& name) {
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    if (!inherited.contains(name)) return std::nullopt;
    return inherited.value(name);
}

QString flag(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The fewest digits that read back as the same number, with at least one digit after the point (1.0).
QString temperatureText(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1Char('n'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

std::optional<QString> usableKey(const Result<std::optional<QString>, APIKeyStoreError>& loaded) {
    if (!loaded || !*loaded || (*loaded)->isEmpty()) return std::nullopt;
    return **loaded;
}

}  // namespace

bool RewriteRunner::usesMonitoringAgent() {
    const std::optional<QString> value = processVariable(QLatin1String(engine_variable::prometheusAgentPath));
    return !value || *value != QLatin1String("1");
}

bool RewriteRunner::usesMySQLMeasurements() {
    if (const auto value = processVariable(QLatin1String(engine_variable::prometheusMySQLMeasurements))) {
        return *value == QLatin1String("1");
    }
    // The package carries no setting that turns the measurements off.
    return true;
}

std::optional<QString> RewriteRunner::embeddingKey(const AppConfiguration& configuration) {
    const platform::Preferences* preferences = dependencies_.preferences;
    if (preferences &&
        preferences->boolValue(QStringLiteral("metricEmbeddingUsesModelKey")).value_or(false)) {
        if (!configuration.authenticateWithAPIKey || !dependencies_.apiKeyStore) return std::nullopt;
        return usableKey(dependencies_.apiKeyStore->load(configuration.provider));
    }
    if (!dependencies_.embeddingKeys) return std::nullopt;
    return usableKey(dependencies_.embeddingKeys->load());
}

Result<EnvironmentVariables, APIKeyStoreError> RewriteRunner::configuredEnvironment(
    bool connectionSecrets, const ConnectionSecrets& extraSecrets) {
    const AppConfiguration configuration = this->configuration();
    EnvironmentVariables environment = processEnvironment();
    auto set = [&](const char* name, const QString& value) {
        environment.insert(QLatin1String(name), value);
    };
    auto remove = [&](const char* name) { environment.remove(QLatin1String(name)); };

    remove(engine_variable::connectionSecrets);
    set(engine_variable::embedded, QStringLiteral("1"));
    if (connectionSecrets && configuration.extensionsEnabled) {
        ConnectionSecrets secrets;
        if (dependencies_.connectionSecrets) {
            auto stored = dependencies_.connectionSecrets->all();
            if (stored) secrets = std::move(*stored);  // a failed read counts as no stored secrets
        }
        secrets.insert(extraSecrets);
        if (!secrets.isEmpty()) {
            // QJsonObject keeps its keys sorted; compact output has no white space.
            QJsonObject object;
            for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) object.insert(it.key(), it.value());
            set(engine_variable::connectionSecrets,
                QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        }
    }

    if (usesMySQLMeasurements()) set(engine_variable::prometheusMySQLMeasurements, QStringLiteral("1"));
    // PATH passes unchanged: the extra folders the engine may need elsewhere are on the usual PATH here.
    set(engine_variable::provider, rawValue(configuration.provider));
    set(engine_variable::endpointURL, configuration.ollamaURL);
    set(engine_variable::model, configuration.model);
    set(engine_variable::allowRemoteOllama, flag(configuration.allowRemoteOllama));
    // Only what the application contributes: never values inherited from our own environment.
    remove(engine_variable::capacityHistoryDays);
    remove(engine_variable::tlsCA);
    for (const QString& name : dependencies_.contributions.owned) environment.remove(name);
    environment.insert(dependencies_.contributions.forEveryRun());
    set(engine_variable::extensions,
        configuration.extensionsEnabled ? QStringLiteral("on") : QStringLiteral("off"));
    set(engine_variable::allowExternalCloud,
        flag(configuration.hasCurrentEndpointConsent() && configuration.provider != AIProvider::ollama));
    set(engine_variable::temperature,
        configuration.temperature ? temperatureText(*configuration.temperature) : QString());
    set(engine_variable::timeoutMilliseconds, QString::number(configuration.timeoutMilliseconds));
    if (configuration.contextTokens) {
        set(engine_variable::contextTokens, QString::number(*configuration.contextTokens));
    } else {
        remove(engine_variable::contextTokens);
    }
    const std::optional<MetricEmbeddingProvider> embeddingProvider =
        configuration.explicitMetricEmbeddingProvider();
    if (embeddingProvider) {
        set(engine_variable::metricEmbeddingProvider, rawValue(*embeddingProvider));
    } else {
        remove(engine_variable::metricEmbeddingProvider);
    }

    const QString embeddingURL = configuration.metricEmbeddingURL.trimmed();
    const QString embeddingModel = configuration.metricEmbeddingModel.trimmed();
    if (embeddingProvider == MetricEmbeddingProvider::organization && !embeddingURL.isEmpty() &&
        !embeddingModel.isEmpty()) {
        set(engine_variable::metricEmbeddingURL, embeddingURL);
        set(engine_variable::metricEmbeddingModel, embeddingModel);
        const QUrl url(embeddingURL);
        const QString host = url.isValid() ? url.host().toLower() : QString();
        if (!host.isEmpty() && !AppConfiguration::isLoopbackHost(host)) {
            set(engine_variable::metricEmbeddingAllowRemote, QStringLiteral("1"));
        } else {
            remove(engine_variable::metricEmbeddingAllowRemote);
        }
        // Without a key the inherited one, if any, stays.
        if (const std::optional<QString> key = embeddingKey(configuration))
            set(engine_variable::metricEmbeddingAPIKey, *key);
    } else {
        remove(engine_variable::metricEmbeddingURL);
        remove(engine_variable::metricEmbeddingModel);
        remove(engine_variable::metricEmbeddingAllowRemote);
        remove(engine_variable::metricEmbeddingAPIKey);
    }

    set(engine_variable::nodeUseSystemCA, QStringLiteral("1"));
    remove(engine_variable::apiKey);
    remove(engine_variable::anthropicWorkspaceID);
    for (const QString& name : policyVariables()) environment.remove(name);

    if (configuration.authenticateWithAPIKey) {
        if (!dependencies_.apiKeyStore) return APIKeyStoreError::missing();
        const auto key = dependencies_.apiKeyStore->load(configuration.provider);
        if (!key) return key.error();
        if (!*key || (*key)->isEmpty()) return APIKeyStoreError::missing();
        set(engine_variable::apiKey, **key);
    }
    if (configuration.provider == AIProvider::anthropic && configuration.anthropicWorkspaceID) {
        set(engine_variable::anthropicWorkspaceID, *configuration.anthropicWorkspaceID);
    }

    auto setIfPresent = [&](const char* name, const std::optional<QString>& value) {
        if (value) set(name, *value);
    };
    setIfPresent(engine_variable::privacyPolicyPath, configuration.privacyPolicyPath);
    setIfPresent(engine_variable::privacyPolicyPublicKeyPath, configuration.privacyPolicyPublicKeyPath);
    setIfPresent(engine_variable::privacyPolicyID, configuration.privacyPolicyID);
    if (configuration.privacyPolicyMinimumRevision) {
        set(engine_variable::privacyPolicyMinimumRevision,
            QString::number(*configuration.privacyPolicyMinimumRevision));
    }
    setIfPresent(engine_variable::privacyPolicyStateDirectory, configuration.privacyPolicyStateDirectory);
    setIfPresent(engine_variable::privacyReceiptPath, configuration.privacyReceiptPath);
    setIfPresent(engine_variable::extensionLimits, configuration.extensionLimits);
    setIfPresent(engine_variable::auditForward, configuration.auditForward);
    environment.insert(configuration.knowledgeEmbeddingManaged.environment());
    if (configuration.auditRequired == true) set(engine_variable::auditRequired, QStringLiteral("1"));

    remove(engine_variable::macOSBridge);
    return environment;
}

}  // namespace quenmar
