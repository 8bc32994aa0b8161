#pragma once

// What a rebuild of a knowledge source with the default embedding profile would do, as the engine plans
// it before anything is sent or changed, and the candidate index that a refused rebuild kept (which a
// source's status lists too). Read strictly: a value of the wrong type anywhere makes the plan unreadable.

#include "common/RecordJson.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

struct KnowledgeRebuildPlan {
    // Where the new index is built.
    struct Destination {
        QString kind;  // "postgres-schema": a new schema in the central store; else a local file
        std::optional<QString> file;
        std::optional<QString> schema;
        std::optional<QString> previousSchema;
        std::optional<QString> copy;  // the new source's name when a copy is made
        std::optional<bool> replaces;

        bool operator==(const Destination&) const = default;

        static std::optional<Destination> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct Work {
        qint64 sections = 0;
        qint64 requests = 0;  // to the embedding model or service
        std::optional<qint64> seconds;
        QString basis;  // what the estimate rests on

        bool operator==(const Work&) const = default;

        static std::optional<Work> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct Rollback {
        bool available = false;
        QString how;

        bool operator==(const Rollback&) const = default;

        static std::optional<Rollback> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    struct Resume {
        bool supported = false;
        QString text;

        bool operator==(const Resume&) const = default;

        static std::optional<Resume> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // An earlier index that stays, with the engine's note on it.
    struct Retained {
        struct Note {
            QString schema;
            QString text;

            bool operator==(const Note&) const = default;

            static std::optional<Note> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
        };

        Note previous;

        bool operator==(const Retained&) const = default;

        static std::optional<Retained> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // A new index built by an earlier rebuild, not switched in and kept for inspection.
    struct Candidate {
        std::optional<QString> file;    // for a local source
        std::optional<QString> schema;  // for a central store
        std::optional<QString> entry;   // the candidate's entry in the central store
        QString discard;                // the command that deletes the candidate and nothing else

        bool operator==(const Candidate&) const = default;

        static std::optional<Candidate> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    QString from;  // the profile the source is indexed with now, in the engine's words
    QString to;
    std::optional<QString> sendsTo;  // none when the built-in model does the work
    Destination destination;
    Work work;
    Rollback rollback;
    Resume resume;
    std::optional<QString> policyNote;
    std::optional<Retained> retained;
    std::optional<QList<Candidate>> candidates;

    bool operator==(const KnowledgeRebuildPlan&) const = default;

    static std::optional<KnowledgeRebuildPlan> fromJson(const QJsonValue& value,
                                                        JsonDecodeError* error = nullptr);
};

// The plan command's whole answer: {"plan": ...}.
struct KnowledgeRebuildAsk {
    KnowledgeRebuildPlan plan;

    bool operator==(const KnowledgeRebuildAsk&) const = default;

    static std::optional<KnowledgeRebuildAsk> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
