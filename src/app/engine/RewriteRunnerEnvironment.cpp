// The engine's environment: everything it learns about the settings and secrets, never on the command line.

#include "app/engine/RewriteRunner.h"
#include "app/extensions/core/ExtensionsTrustedCA.h"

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
        QStringLiteral("QUENMAR_PRIVACY_POLICY_PATH"),
        QStringLiteral("QUENMAR_PRIVACY_POLICY_PUBLIC_KEY_PATH"),
        QStringLiteral("QUENMAR_PRIVACY_POLICY_ID"),
        QStringLiteral("QUENMAR_PRIVACY_POLICY_MIN_REVISION"),
        QStringLiteral("QUENMAR_PRIVACY_POLICY_STATE_DIR"),
        QStringLiteral("QUENMAR_PRIVACY_RECEIPT_PATH"),
        QStringLiteral("QUENMAR_EXTENSION_LIMITS"),
        QStringLiteral("QUENMAR_AUDIT_FORWARD"),
        QStringLiteral("QUENMAR_AUDIT_REQUIRED"),
        QStringLiteral("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED"),
        QStringLiteral("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_ERROR"),
        QStringLiteral("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_STATE"),
        QStringLiteral("QUENMAR_ALLOW_UNSIGNED_PRIVACY_POLICY"),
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

qint64 capacityHistoryDays(const platform::Preferences* preferences) {
    const qint64 stored =
        preferences ? preferences->integerValue(QStringLiteral("capacityHistoryDays")).value_or(0) : 0;
    if (stored <= 0) return 14;
    return std::min<qint64>(stored, 90);
}

std::optional<QString> usableKey(const Result<std::optional<QString>, APIKeyStoreError>& loaded) {
    if (!loaded || !*loaded || (*loaded)->isEmpty()) return std::nullopt;
    return **loaded;
}

}  // namespace

bool RewriteRunner::usesMonitoringAgent() {
    const std::optional<QString> value = processVariable(QStringLiteral("QUENMAR_PROMETHEUS_AGENT_PATH"));
    return !value || *value != QLatin1String("1");
}

bool RewriteRunner::usesMySQLMeasurements() {
    if (const auto value = processVariable(QStringLiteral("QUENMAR_PROMETHEUS_MYSQL_MEASUREMENTS"))) {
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

EnvironmentVariables RewriteRunner::splunkLoginEnvironment(const std::optional<AssistSource>& source) {
    if (!source || source->command != QLatin1String("splunk") || !dependencies_.splunkPasswords) return {};
    const auto stored = dependencies_.splunkPasswords->load(source->name);
    if (!stored || !*stored) return {};
    const QByteArray login = QJsonDocument((*stored)->login.toJson()).toJson(QJsonDocument::Compact);
    return {{QStringLiteral("QUENMAR_SPLUNK_PASSWORD"), (*stored)->password},
            {QStringLiteral("QUENMAR_SPLUNK_LOGIN"), QString::fromUtf8(login)}};
}

Result<EnvironmentVariables, APIKeyStoreError> RewriteRunner::configuredEnvironment(
    bool connectionSecrets, const ConnectionSecrets& extraSecrets) {
    const AppConfiguration configuration = this->configuration();
    const platform::Preferences* preferences = dependencies_.preferences;
    EnvironmentVariables environment = processEnvironment();
    auto set = [&](const char* name, const QString& value) {
        environment.insert(QLatin1String(name), value);
    };
    auto remove = [&](const char* name) { environment.remove(QLatin1String(name)); };

    remove("QUENMAR_CONNECTION_SECRETS");
    set("QUENMAR_EMBEDDED", QStringLiteral("1"));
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
            set("QUENMAR_CONNECTION_SECRETS",
                QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        }
    }

    if (usesMySQLMeasurements()) set("QUENMAR_PROMETHEUS_MYSQL_MEASUREMENTS", QStringLiteral("1"));
    // PATH passes unchanged: the extra folders the engine may need elsewhere are on the usual PATH here.
    set("QUENMAR_PROVIDER", rawValue(configuration.provider));
    set("QUENMAR_ENDPOINT_URL", configuration.ollamaURL);
    set("QUENMAR_MODEL", configuration.model);
    set("QUENMAR_ALLOW_REMOTE_OLLAMA", flag(configuration.allowRemoteOllama));
    set("QUENMAR_CAPACITY_HISTORY_DAYS", QString::number(capacityHistoryDays(preferences)));
    const QString trustedCA = preferences ? ExtensionsTrustedCA::read(*preferences) : QString();
    set("QUENMAR_TLS_CA", trustedCA);
    if (!trustedCA.isEmpty()) set("NODE_EXTRA_CA_CERTS", trustedCA);
    set("QUENMAR_EXTENSIONS", configuration.extensionsEnabled ? QStringLiteral("on") : QStringLiteral("off"));
    set("QUENMAR_ALLOW_EXTERNAL_CLOUD",
        flag(configuration.hasCurrentEndpointConsent() && configuration.provider != AIProvider::ollama));
    set("QUENMAR_TEMPERATURE",
        configuration.temperature ? temperatureText(*configuration.temperature) : QString());
    set("QUENMAR_TIMEOUT_MS", QString::number(configuration.timeoutMilliseconds));
    if (configuration.contextTokens) {
        set("QUENMAR_CONTEXT_TOKENS", QString::number(*configuration.contextTokens));
    } else {
        remove("QUENMAR_CONTEXT_TOKENS");
    }
    const std::optional<MetricEmbeddingProvider> embeddingProvider =
        configuration.explicitMetricEmbeddingProvider();
    if (embeddingProvider) {
        set("QUENMAR_METRIC_EMBEDDING_PROVIDER", rawValue(*embeddingProvider));
    } else {
        remove("QUENMAR_METRIC_EMBEDDING_PROVIDER");
    }

    const QString embeddingURL = configuration.metricEmbeddingURL.trimmed();
    const QString embeddingModel = configuration.metricEmbeddingModel.trimmed();
    if (embeddingProvider == MetricEmbeddingProvider::organization && !embeddingURL.isEmpty() &&
        !embeddingModel.isEmpty()) {
        set("QUENMAR_METRIC_EMBEDDING_URL", embeddingURL);
        set("QUENMAR_METRIC_EMBEDDING_MODEL", embeddingModel);
        const QUrl url(embeddingURL);
        const QString host = url.isValid() ? url.host().toLower() : QString();
        if (!host.isEmpty() && !AppConfiguration::isLoopbackHost(host)) {
            set("QUENMAR_METRIC_EMBEDDING_ALLOW_REMOTE", QStringLiteral("1"));
        } else {
            remove("QUENMAR_METRIC_EMBEDDING_ALLOW_REMOTE");
        }
        // Without a key the inherited one, if any, stays.
        if (const std::optional<QString> key = embeddingKey(configuration))
            set("QUENMAR_METRIC_EMBEDDING_API_KEY", *key);
    } else {
        remove("QUENMAR_METRIC_EMBEDDING_URL");
        remove("QUENMAR_METRIC_EMBEDDING_MODEL");
        remove("QUENMAR_METRIC_EMBEDDING_ALLOW_REMOTE");
        remove("QUENMAR_METRIC_EMBEDDING_API_KEY");
    }

    set("NODE_USE_SYSTEM_CA", QStringLiteral("1"));
    remove("QUENMAR_API_KEY");
    remove("QUENMAR_ANTHROPIC_WORKSPACE_ID");
    remove("QUENMAR_SPLUNK_PASSWORD");
    remove("QUENMAR_SPLUNK_LOGIN");
    for (const QString& name : policyVariables()) environment.remove(name);

    if (configuration.authenticateWithAPIKey) {
        if (!dependencies_.apiKeyStore) return APIKeyStoreError::missing();
        const auto key = dependencies_.apiKeyStore->load(configuration.provider);
        if (!key) return key.error();
        if (!*key || (*key)->isEmpty()) return APIKeyStoreError::missing();
        set("QUENMAR_API_KEY", **key);
    }
    if (configuration.provider == AIProvider::anthropic && configuration.anthropicWorkspaceID) {
        set("QUENMAR_ANTHROPIC_WORKSPACE_ID", *configuration.anthropicWorkspaceID);
    }

    auto setIfPresent = [&](const char* name, const std::optional<QString>& value) {
        if (value) set(name, *value);
    };
    setIfPresent("QUENMAR_PRIVACY_POLICY_PATH", configuration.privacyPolicyPath);
    setIfPresent("QUENMAR_PRIVACY_POLICY_PUBLIC_KEY_PATH", configuration.privacyPolicyPublicKeyPath);
    setIfPresent("QUENMAR_PRIVACY_POLICY_ID", configuration.privacyPolicyID);
    if (configuration.privacyPolicyMinimumRevision) {
        set("QUENMAR_PRIVACY_POLICY_MIN_REVISION",
            QString::number(*configuration.privacyPolicyMinimumRevision));
    }
    setIfPresent("QUENMAR_PRIVACY_POLICY_STATE_DIR", configuration.privacyPolicyStateDirectory);
    setIfPresent("QUENMAR_PRIVACY_RECEIPT_PATH", configuration.privacyReceiptPath);
    setIfPresent("QUENMAR_EXTENSION_LIMITS", configuration.extensionLimits);
    setIfPresent("QUENMAR_AUDIT_FORWARD", configuration.auditForward);
    environment.insert(configuration.knowledgeEmbeddingManaged.environment());
    if (configuration.auditRequired == true) set("QUENMAR_AUDIT_REQUIRED", QStringLiteral("1"));

    remove("QUENMAR_MACOS_BRIDGE");
    return environment;
}

}  // namespace quenmar
