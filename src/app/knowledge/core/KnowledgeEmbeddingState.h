#pragma once

// The engine's default embedding for new knowledge sources ("knowledge", "embedding", "show"): the
// built-in model or the organization's service, with what the organization fixed or forbids. The service
// settings and the limits are read on their own: a broken one reads as absent and the rest of the answer
// stands; every other member must have its JSON type.

#include "common/RecordJson.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeEmbeddingMessage {
    std::optional<QString> code = {};
    QString message = {};  // the sentence for the user

    bool operator==(const KnowledgeEmbeddingMessage&) const = default;

    static std::optional<KnowledgeEmbeddingMessage> fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error = nullptr);
};

struct KnowledgeEmbeddingState {
    // How over-long input is detected; only `kind` is read, the rest is the engine's.
    struct Contract {
        std::optional<QString> kind = {};  // "overflow-rejection", "server-tokenize", "tokenizer"
        std::optional<QString> id = {};
        std::optional<QString> path = {};

        bool operator==(const Contract&) const = default;

        static std::optional<Contract> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // Which stored key the service uses.
    struct Credential {
        std::optional<QString> name = {};
        std::optional<QString> reuse = {};

        bool operator==(const Credential&) const = default;

        static std::optional<Credential> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // The organization's embedding service as the engine stores it.
    struct Remote {
        std::optional<QString> endpoint = {};
        std::optional<QString> deployment = {};
        std::optional<QString> model = {};
        std::optional<QString> revision = {};
        std::optional<qint64> dimensions = {};
        std::optional<QString> encoding = {};
        std::optional<QString> queryTask = {};
        std::optional<qint64> tokenLimit = {};
        std::optional<Contract> inputContract = {};
        std::optional<qint64> batchInputs = {};
        std::optional<qint64> concurrency = {};
        std::optional<qint64> timeoutSeconds = {};
        std::optional<qint64> requestsPerMinute = {};
        std::optional<qint64> maxWaitSeconds = {};
        std::optional<Credential> credential = {};

        bool operator==(const Remote&) const = default;

        static std::optional<Remote> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // What the organization allows; only a forbidden service is acted on, the engine enforces the rest.
    struct Constraints {
        std::optional<QString> remote = {};  // "forbidden": no embedding service at all
        std::optional<QStringList> hosts = {};
        std::optional<QStringList> models = {};
        std::optional<qint64> maxDimensions = {};

        bool operator==(const Constraints&) const = default;

        static std::optional<Constraints> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    QString mode = QStringLiteral("bundled");     // exactly "remote" selects the service
    std::optional<QString> managedState = {};     // "failed": the organization's setting could not be read
    std::optional<Remote> remote = {};            // absent also when unreadable
    QStringList locked = {};                      // field names, bare or behind "remote."
    std::optional<Constraints> constraints = {};  // absent also when unreadable
    QList<KnowledgeEmbeddingMessage> errors = {};
    QStringList warnings = {};

    bool operator==(const KnowledgeEmbeddingState&) const = default;

    // The names a lock may carry: "mode" and the service settings the user can edit.
    static const QStringList& lockNames();

    // Whether the organization set the field: `locked` holds the name behind "remote." or bare.
    bool isLocked(const QString& name) const;
    // The host of the service's endpoint; none without one or when it is no address with a host.
    std::optional<QString> host() const;
    // The host of an address read as a URL; none when it reads as none or has no host.
    static std::optional<QString> hostOf(const QString& address);
    bool usesService() const { return mode == QStringLiteral("remote"); }
    bool forbidsService() const { return constraints && constraints->remote == QStringLiteral("forbidden"); }
    // The credential name the service key is stored under: the service's, else "default".
    QString credentialName() const;

    static std::optional<KnowledgeEmbeddingState> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
};

// The credential name of an optional state ("default" without one).
QString embeddingCredentialName(const std::optional<KnowledgeEmbeddingState>& state);

}  // namespace quenmar
