/*
 * Decodes a JSON value into a release manifest, giving none unless the reader is still ok after
 * both texts are read.
 */
#include "app/shell/ReleaseManifest.h"

namespace quenmar {

std::optional<ReleaseManifest> ReleaseManifest::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    ReleaseManifest manifest;
    manifest.version = reader.text(QStringLiteral("version"));
    manifest.download = reader.text(QStringLiteral("download"));
    if (!reader.ok()) return std::nullopt;
    return manifest;
}

}  // namespace quenmar
