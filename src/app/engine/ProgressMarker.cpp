#include "app/engine/ProgressMarker.h"

namespace quenmar {

std::optional<ProgressMarker> ProgressMarker::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    ProgressMarker marker;
    marker.type = reader.optionalText(QStringLiteral("type"));
    if (!reader.ok()) return std::nullopt;
    return marker;
}

bool ProgressMarker::marksProgress(const QByteArray& line) {
    const std::optional<ProgressMarker> marker = decodeJsonDocument<ProgressMarker>(line);
    return marker && marker->isProgress();
}

}  // namespace quenmar
