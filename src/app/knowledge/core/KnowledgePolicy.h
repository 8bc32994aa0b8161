#pragma once

// The organization's retrieval policy for a knowledge source: its decisions and whether the source may be
// searched now.

#include "common/RecordJson.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeDecisionState {
    QString decision;       // shown unchanged
    bool required = false;  // the organization requires it
    QString state;          // the engine's state word
    QString text;           // sentence on the decision's current state
    bool usable = false;

    bool operator==(const KnowledgeDecisionState&) const = default;

    static std::optional<KnowledgeDecisionState> fromJson(const QJsonValue& value,
                                                          JsonDecodeError* error = nullptr);
};

struct KnowledgePolicy {
    QList<KnowledgeDecisionState> decisions;
    bool searchable = false;         // sources indexed under this policy may be searched now
    std::optional<QString> refusal;  // why searching is refused
    std::optional<QStringList> off;
    std::optional<bool> measured;

    bool operator==(const KnowledgePolicy&) const = default;

    static std::optional<KnowledgePolicy> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
