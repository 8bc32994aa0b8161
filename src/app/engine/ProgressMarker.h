#pragma once

// The least read from every line of a streamed engine output: a line whose type is "progress" is a
// progress line; every other line, also one that is not JSON, is a result candidate.

#include "common/RecordJson.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quenmar {

struct ProgressMarker {
    std::optional<QString> type;

    bool isProgress() const { return type == QStringLiteral("progress"); }

    static std::optional<ProgressMarker> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);

    // True when the line decodes as a marker whose type is exactly "progress".
    static bool marksProgress(const QByteArray& line);
};

}  // namespace quenmar
