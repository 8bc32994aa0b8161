#pragma once

// The accessibility-tree diagnostic: which elements of the front application's window tree look like text.

#include "selection/SelectionPayload.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar {

struct AccessibilityNodeDiagnostic {
    QString path;  // "0" for the first root, then "." and the child's index per level, e.g. "0.3.1"
    std::int64_t depth = 0;
    std::optional<QString> role;
    std::optional<QString> subrole;
    std::optional<QString> identifier;
    bool focused = false;
    std::int32_t selectedTextStatus = 0;  // result code of reading the selected text (0 = success)
    std::optional<std::int64_t> selectedTextLength;
    std::optional<SelectionRangePayload> selectedRange;
    std::optional<std::int64_t> valueLength;
    bool selectedTextSettable = false;
    std::int64_t childCount = 0;

    friend bool operator==(const AccessibilityNodeDiagnostic&, const AccessibilityNodeDiagnostic&) = default;
    QJsonObject toJson() const;
    static std::optional<AccessibilityNodeDiagnostic> fromJson(const QJsonObject& object);
};

struct AccessibilityDiagnosticPayload {
    std::optional<QString> applicationName;
    std::optional<QString> bundleIdentifier;
    std::int32_t processIdentifier = 0;
    std::int64_t scannedNodeCount = 0;
    bool truncated = false;  // the walk stopped with elements still queued
    QList<AccessibilityNodeDiagnostic> relevantNodes;

    friend bool operator==(const AccessibilityDiagnosticPayload&,
                           const AccessibilityDiagnosticPayload&) = default;
    QJsonObject toJson() const;
    static std::optional<AccessibilityDiagnosticPayload> fromJson(const QJsonObject& object);
};

}  // namespace quenmar
