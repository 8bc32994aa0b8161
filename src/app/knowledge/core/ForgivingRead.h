#pragma once

// Reading one member of a JSON object so that its failure is forgiven: the member reads as absent (or
// its default) and the rest of the record is unaffected.

#include "common/RecordJson.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quenmar {

// Runs `read` on a reader of its own, whose error is a scratch value that is dropped; gives what
// `read` returned when the reader stayed ok, else a value-initialised result.
template <class Read>
auto readForgiving(const QJsonObject& object, Read read) {
    JsonDecodeError scratch;
    JsonObjectReader reader(object, &scratch);
    auto value = read(reader);
    return reader.ok() ? value : decltype(value){};
}

// A nested record under `key` read by its own decoder; absent when the member is missing or null, and
// also when it cannot be decoded.
template <class T>
std::optional<T> forgivenRecord(const QJsonObject& object, const QString& key) {
    return readForgiving(object, [&key](JsonObjectReader& reader) { return reader.optionalRecord<T>(key); });
}

}  // namespace quenmar
