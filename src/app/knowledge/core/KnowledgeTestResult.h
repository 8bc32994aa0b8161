#pragma once

// The reply of the test command of a knowledge source, and the report lines made from it.

#include "common/RecordJson.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

struct KnowledgeCheck {
    QString label;  // what the check covers
    bool ok = false;
    std::optional<QString> detail;  // explanation or measured value
    std::optional<QString> state;   // why a failed check failed: "inconsistent", "not-run", ...

    bool operator==(const KnowledgeCheck&) const = default;

    static std::optional<KnowledgeCheck> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

struct KnowledgeTestResult {
    QString source;  // name of the tested source
    bool ok = false;
    std::optional<QString> outcome;  // "not-ready" for a source that is recognized but not searchable yet
    QList<KnowledgeCheck> checks;

    bool operator==(const KnowledgeTestResult&) const = default;

    // One line per check: a status word, two blanks, the label and ": detail" when there is a detail.
    QString summary() const;
    // The first line of the test report for the name shown.
    QString headline(const QString& name) const;

    static std::optional<KnowledgeTestResult> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
