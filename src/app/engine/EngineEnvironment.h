#pragma once

// What an engine process learns through its environment: the variable map, and the names of the variables
// the gateway sets, removes or reads. Settings and secrets travel only here, never on the command line.

#include <QMap>
#include <QString>

namespace quenmar {

// Name to value; the whole environment of one engine process.
using EnvironmentVariables = QMap<QString, QString>;

// Account text ("pg/" + connection name, ...) to secret.
using ConnectionSecrets = QMap<QString, QString>;

namespace engine_variable {

// Secrets.
inline constexpr char connectionSecrets[] = "QUENMAR_CONNECTION_SECRETS";
inline constexpr char apiKey[] = "QUENMAR_API_KEY";
inline constexpr char metricEmbeddingAPIKey[] = "QUENMAR_METRIC_EMBEDDING_API_KEY";
// The key of the saved conversations; only conversations runs that need it carry it.
inline constexpr char conversationsKey[] = "QUENMAR_CONVERSATIONS_KEY";

// Settings.
inline constexpr char embedded[] = "QUENMAR_EMBEDDED";
inline constexpr char provider[] = "QUENMAR_PROVIDER";
inline constexpr char endpointURL[] = "QUENMAR_ENDPOINT_URL";
inline constexpr char model[] = "QUENMAR_MODEL";
inline constexpr char allowRemoteOllama[] = "QUENMAR_ALLOW_REMOTE_OLLAMA";
inline constexpr char capacityHistoryDays[] = "QUENMAR_CAPACITY_HISTORY_DAYS";
inline constexpr char tlsCA[] = "QUENMAR_TLS_CA";
inline constexpr char nodeExtraCACerts[] = "NODE_EXTRA_CA_CERTS";
inline constexpr char nodeUseSystemCA[] = "NODE_USE_SYSTEM_CA";
inline constexpr char extensions[] = "QUENMAR_EXTENSIONS";
inline constexpr char allowExternalCloud[] = "QUENMAR_ALLOW_EXTERNAL_CLOUD";
inline constexpr char temperature[] = "QUENMAR_TEMPERATURE";
inline constexpr char timeoutMilliseconds[] = "QUENMAR_TIMEOUT_MS";
inline constexpr char contextTokens[] = "QUENMAR_CONTEXT_TOKENS";
inline constexpr char metricEmbeddingProvider[] = "QUENMAR_METRIC_EMBEDDING_PROVIDER";
inline constexpr char metricEmbeddingURL[] = "QUENMAR_METRIC_EMBEDDING_URL";
inline constexpr char metricEmbeddingModel[] = "QUENMAR_METRIC_EMBEDDING_MODEL";
inline constexpr char metricEmbeddingAllowRemote[] = "QUENMAR_METRIC_EMBEDDING_ALLOW_REMOTE";
inline constexpr char anthropicWorkspaceID[] = "QUENMAR_ANTHROPIC_WORKSPACE_ID";
inline constexpr char macOSBridge[] = "QUENMAR_MACOS_BRIDGE";

// Administrator policy: only values from the managed settings reach the engine.
inline constexpr char privacyPolicyPath[] = "QUENMAR_PRIVACY_POLICY_PATH";
inline constexpr char privacyPolicyPublicKeyPath[] = "QUENMAR_PRIVACY_POLICY_PUBLIC_KEY_PATH";
inline constexpr char privacyPolicyID[] = "QUENMAR_PRIVACY_POLICY_ID";
inline constexpr char privacyPolicyMinimumRevision[] = "QUENMAR_PRIVACY_POLICY_MIN_REVISION";
inline constexpr char privacyPolicyStateDirectory[] = "QUENMAR_PRIVACY_POLICY_STATE_DIR";
inline constexpr char privacyReceiptPath[] = "QUENMAR_PRIVACY_RECEIPT_PATH";
inline constexpr char extensionLimits[] = "QUENMAR_EXTENSION_LIMITS";
inline constexpr char auditForward[] = "QUENMAR_AUDIT_FORWARD";
inline constexpr char auditRequired[] = "QUENMAR_AUDIT_REQUIRED";
inline constexpr char knowledgeEmbeddingManaged[] = "QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED";
inline constexpr char knowledgeEmbeddingManagedError[] = "QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_ERROR";
inline constexpr char knowledgeEmbeddingManagedState[] = "QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_STATE";
inline constexpr char allowUnsignedPrivacyPolicy[] = "QUENMAR_ALLOW_UNSIGNED_PRIVACY_POLICY";

// Read from this application's own environment.
inline constexpr char prometheusAgentPath[] = "QUENMAR_PROMETHEUS_AGENT_PATH";
inline constexpr char prometheusMySQLMeasurements[] = "QUENMAR_PROMETHEUS_MYSQL_MEASUREMENTS";

}  // namespace engine_variable

}  // namespace quenmar
