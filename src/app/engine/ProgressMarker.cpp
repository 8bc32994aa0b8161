#include "app/engine/ProgressMarker.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace quenmar {

std::optional<ProgressMarker> ProgressMarker::fromJson(const QJsonObject& object) {
    ProgressMarker marker;
    const QJsonValue type = object.value(QLatin1String("type"));
    if (type.isString()) {
        marker.type = type.toString();
    } else if (!type.isUndefined() && !type.isNull()) {
        return std::nullopt;
    }
    return marker;
}

std::optional<ProgressMarker> ProgressMarker::decode(QByteArrayView line) {
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
    if (!document.isObject()) return std::nullopt;
    return fromJson(document.object());
}

bool ProgressMarker::isProgressLine(QByteArrayView line) {
    // Most result lines and all non-JSON lines never spell the word; only lines that do (or that could
    // through an escape) are parsed.
    if (!line.contains(QByteArrayView("progress")) && !line.contains('\\')) return false;
    const auto marker = decode(line);
    return marker && marker->type == QLatin1String("progress");
}

}  // namespace quenmar
