/*
 * Reads the engine's JSON answer about a service test into typed records. Each fromJson follows
 * the same path: a reader is opened on the value, the fields are pulled out by key into a local
 * record, and one check of the reader at the end decides between that record and none. The
 * outermost fromJson asks the reader for the nested parts by type, so the whole report is either
 * complete or absent.
 */
#include "app/knowledge/core/KnowledgeEmbeddingTestResult.h"

namespace quenmar {

using TestResult = KnowledgeEmbeddingTestResult;

std::optional<TestResult::Connectivity> TestResult::Connectivity::fromJson(const QJsonValue& value,
                                                                           JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Connectivity connectivity;
    connectivity.ok = reader.flag(QStringLiteral("ok"));
    // These three stay optional so that a value the engine did not give can be told apart from a
    // false or a zero.
    connectivity.reachable = reader.optionalFlag(QStringLiteral("reachable"));
    connectivity.keyAccepted = reader.optionalFlag(QStringLiteral("keyAccepted"));
    connectivity.ms = reader.optionalInteger(QStringLiteral("ms"));
    connectivity.detail = reader.text(QStringLiteral("detail"));
    // The reads above are not checked one by one. The reader is asked once after the last field,
    // and a half-filled record is dropped here instead of being returned.
    if (!reader.ok()) return std::nullopt;
    return connectivity;
}

std::optional<TestResult::Identity> TestResult::Identity::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Identity identity;
    identity.detail = reader.text(QStringLiteral("detail"));
    if (!reader.ok()) return std::nullopt;
    return identity;
}

std::optional<TestResult::InputContract> TestResult::InputContract::fromJson(const QJsonValue& value,
                                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    InputContract contract;
    contract.kind = reader.text(QStringLiteral("kind"));
    contract.usableForIndexing = reader.flag(QStringLiteral("usableForIndexing"));
    contract.detail = reader.text(QStringLiteral("detail"));
    if (!reader.ok()) return std::nullopt;
    return contract;
}

std::optional<TestResult::Drift> TestResult::Drift::fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Drift drift;
    // Only the status may be missing; the detail is what testLines prints for the drift alarm.
    drift.status = reader.optionalText(QStringLiteral("status"));
    drift.detail = reader.text(QStringLiteral("detail"));
    if (!reader.ok()) return std::nullopt;
    return drift;
}

std::optional<TestResult> TestResult::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    TestResult result;
    result.ok = reader.flag(QStringLiteral("ok"));
    // Kept apart from ok: the closing line of testLines follows validated alone.
    result.validated = reader.flag(QStringLiteral("validated"));
    result.summary = reader.text(QStringLiteral("summary"));
    result.connectivity = reader.record<Connectivity>(QStringLiteral("connectivity"));
    result.identity = reader.record<Identity>(QStringLiteral("identity"));
    result.inputContract = reader.record<InputContract>(QStringLiteral("inputContract"));
    result.drift = reader.record<Drift>(QStringLiteral("drift"));
    result.retrievalPolicy = reader.record<KnowledgePolicy>(QStringLiteral("retrievalPolicy"));
    if (!reader.ok()) return std::nullopt;
    return result;
}

}  // namespace quenmar
