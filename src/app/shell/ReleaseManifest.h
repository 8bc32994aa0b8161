#pragma once

// The release manifest served at the release endpoint: the newest version and where to get it.

#include "common/RecordJson.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace quenmar {

struct ReleaseManifest {
    QString version;   // dotted, for example 1.5.0
    QString download;  // the address of the download page, as given

    bool operator==(const ReleaseManifest&) const = default;

    static std::optional<ReleaseManifest> fromJson(const QJsonValue& value, JsonDecodeError* error);
};

}  // namespace quenmar
