#pragma once

// The compatibility report: whether and how the current selection can be read and written.

#include "selection/SelectionPayload.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar {

struct CompatibilityDiagnosticPayload {
    std::int64_t schemaVersion = 1;
    std::optional<QString> applicationName;
    std::optional<QString> bundleIdentifier;
    bool selectionReadable = false;
    std::int64_t selectionLength = 0;  // user-perceived characters
    QString selectionMethod;
    bool usesClipboardFallback = false;
    bool supportsDirectReplacement = false;
    std::int64_t contextBeforeLength = 0;  // user-perceived characters
    std::int64_t contextAfterLength = 0;

    static CompatibilityDiagnosticPayload fromSelection(const SelectionPayload& selection);

    friend bool operator==(const CompatibilityDiagnosticPayload&,
                           const CompatibilityDiagnosticPayload&) = default;
    QJsonObject toJson() const;
    static std::optional<CompatibilityDiagnosticPayload> fromJson(const QJsonObject& object);
};

}  // namespace quenmar
