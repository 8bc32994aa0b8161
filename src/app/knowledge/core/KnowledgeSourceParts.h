#pragma once

// The small records that the knowledge source list and the source status share. Every member is read
// strictly: a value of another JSON type, at any depth, fails the record and the record holding it.

#include "common/RecordJson.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// The identity of an embedding model as recorded in an index.
struct KnowledgeFingerprint {
    std::optional<QString> model;
    std::optional<QString> modelFileSha256;  // hexadecimal
    std::optional<qint64> dimensions;        // length of the embedding vectors

    bool operator==(const KnowledgeFingerprint&) const = default;

    static std::optional<KnowledgeFingerprint> fromJson(const QJsonValue& value,
                                                        JsonDecodeError* error = nullptr);
};

// How one documentation version of a source was built.
struct KnowledgeVersionDetail {
    std::optional<QString> docVersion;       // the exact documentation release the index holds
    std::optional<QString> built;            // a time stamp as text
    std::optional<QString> updateAvailable;  // a newer release that could be built

    bool operator==(const KnowledgeVersionDetail&) const = default;

    static std::optional<KnowledgeVersionDetail> fromJson(const QJsonValue& value,
                                                          JsonDecodeError* error = nullptr);
};

// What a source holds for one technology.
struct KnowledgeHolding {
    std::optional<QString> technology;
    std::optional<QString> label;
    std::optional<QStringList> versions;
    std::optional<qint64> chunks;
    std::optional<qint64> documents;

    bool operator==(const KnowledgeHolding&) const = default;

    static std::optional<KnowledgeHolding> fromJson(const QJsonValue& value,
                                                    JsonDecodeError* error = nullptr);
};

// The engine's verdict on whether a source's index agrees with its embedding profile.
struct KnowledgeSourceProfileState {
    QString state;                // "inconsistent" when index and profile disagree
    std::optional<QString> text;  // the engine's explanation

    bool operator==(const KnowledgeSourceProfileState&) const = default;

    static std::optional<KnowledgeSourceProfileState> fromJson(const QJsonValue& value,
                                                               JsonDecodeError* error = nullptr);
};

// Marks a source that is the candidate index a rebuild made for another source.
struct KnowledgeCandidateOf {
    QString of;      // the source the candidate was built for
    QString schema;  // the database schema that holds the candidate

    bool operator==(const KnowledgeCandidateOf&) const = default;

    static std::optional<KnowledgeCandidateOf> fromJson(const QJsonValue& value,
                                                        JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
