#pragma once

// The least the runner reads of an engine output line: its "type", to tell progress lines from the result.

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quenmar {

struct ProgressMarker {
    std::optional<QString> type;

    // None when the line is not a JSON object or "type" is not text.
    static std::optional<ProgressMarker> fromJson(const QJsonObject& object);
    static std::optional<ProgressMarker> decode(QByteArrayView line);

    // True for a JSON object whose "type" is "progress".
    static bool isProgressLine(QByteArrayView line);
};

}  // namespace quenmar
