#pragma once

// What must still be true of the selection before a replacement may be written, and the replacement itself.
// The bridge receives it as JSON from outside programs; the application builds it from a capture.

#include "selection/SelectionPayload.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar {

struct GuardedReplacementRequest {
    QString expectedText;
    std::int32_t expectedProcessIdentifier = 0;
    std::optional<QString> expectedBundleIdentifier;
    std::optional<SelectionRangePayload> expectedSelectedRange;
    InputActivitySnapshot expectedInputActivity;
    QString replacementText;

    friend bool operator==(const GuardedReplacementRequest&, const GuardedReplacementRequest&) = default;
    QJsonObject toJson() const;
    // Unknown keys are ignored; a missing or mistyped required key makes the whole request unreadable.
    static std::optional<GuardedReplacementRequest> fromJson(const QJsonObject& object);
    static std::optional<GuardedReplacementRequest> fromJsonBytes(const QByteArray& bytes);
};

}  // namespace quenmar
