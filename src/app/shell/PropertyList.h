#pragma once

// Reads XML property lists (what the disk-image tool prints and an application's Info.plist holds):
// dictionaries become QVariantMap, arrays QVariantList, strings QString, integers qint64, reals double,
// booleans bool, data QByteArray and dates QDateTime.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace quenmar {

struct PropertyList {
    // The top-level value, or none when the bytes are not a well-formed property list.
    static std::optional<QVariant> parse(const QByteArray& data);
    // The file's top-level dictionary, or none.
    static std::optional<QVariantMap> readDictionary(const QString& path);
};

}  // namespace quenmar
