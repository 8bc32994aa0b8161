#pragma once

// What a rebuild of a knowledge source with another embedding profile leaves behind. For now only the
// candidate index that a refused rebuild kept, which a source's status lists.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct KnowledgeRebuildPlan {
    // A new index built by an earlier rebuild, not switched in and kept for inspection.
    struct Candidate {
        std::optional<QString> file;    // for a local source
        std::optional<QString> schema;  // for a central store
        std::optional<QString> entry;   // the candidate's entry in the central store
        QString discard;                // the command that deletes the candidate and nothing else

        bool operator==(const Candidate&) const = default;

        static std::optional<Candidate> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };
};

}  // namespace quenmar
