#pragma once

// The engine's report on a test of the organization's embedding service ("knowledge", "embedding",
// "test"): whether it answered, which model answered, whether over-long input is detected, the drift
// alarm and the retrieval policy. Read strictly.

#include "app/knowledge/core/KnowledgePolicy.h"
#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct KnowledgeEmbeddingTestResult {
    struct Connectivity {
        bool ok = false;
        std::optional<bool> reachable;
        std::optional<bool> keyAccepted;
        std::optional<qint64> ms;
        QString detail;

        bool operator==(const Connectivity&) const = default;

        static std::optional<Connectivity> fromJson(const QJsonValue& value,
                                                    JsonDecodeError* error = nullptr);
    };

    struct Identity {
        QString detail;  // the model and revision that answered

        bool operator==(const Identity&) const = default;

        static std::optional<Identity> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct InputContract {
        QString kind;
        bool usableForIndexing = false;  // documents can be indexed through the service
        QString detail;

        bool operator==(const InputContract&) const = default;

        static std::optional<InputContract> fromJson(const QJsonValue& value,
                                                     JsonDecodeError* error = nullptr);
    };

    struct Drift {
        std::optional<QString> status;
        QString detail;

        bool operator==(const Drift&) const = default;

        static std::optional<Drift> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    bool ok = false;         // the test passed as a whole
    bool validated = false;  // the engine's verdict on the service
    QString summary;         // the verdict's sentence, shown when not validated
    Connectivity connectivity;
    Identity identity;
    InputContract inputContract;
    Drift drift;
    KnowledgePolicy retrievalPolicy;

    bool operator==(const KnowledgeEmbeddingTestResult&) const = default;

    static std::optional<KnowledgeEmbeddingTestResult> fromJson(const QJsonValue& value,
                                                                JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
