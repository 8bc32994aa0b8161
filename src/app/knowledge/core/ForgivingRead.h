#pragma once

// Reading one member of a JSON object so that its failure is forgiven: the member reads as absent (or
// its default) and the rest of the record is unaffected.

#include "common/RawValues.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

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

// Every member of an object read on its own by its key enumeration (a table of raw values): one that is
// missing, null or of another type reads as absent and leaves the others as they are.
template <class Keys>
class ForgivingMembers {
public:
    explicit ForgivingMembers(QJsonObject object) : object_(std::move(object)) {}

    // `read(reader, name)` on a reader of its own.
    template <class Read>
    auto at(Keys key, Read read) const {
        const QString name = rawValue(key);
        return readForgiving(object_, [&](JsonObjectReader& reader) { return read(reader, name); });
    }

    std::optional<QString> text(Keys key) const {
        return at(key,
                  [](JsonObjectReader& reader, const QString& name) { return reader.optionalText(name); });
    }
    std::optional<qint64> integer(Keys key) const {
        return at(key,
                  [](JsonObjectReader& reader, const QString& name) { return reader.optionalInteger(name); });
    }
    std::optional<double> number(Keys key) const {
        return at(key,
                  [](JsonObjectReader& reader, const QString& name) { return reader.optionalNumber(name); });
    }
    std::optional<bool> flag(Keys key) const {
        return at(key,
                  [](JsonObjectReader& reader, const QString& name) { return reader.optionalFlag(name); });
    }
    std::optional<QStringList> texts(Keys key) const {
        return at(key,
                  [](JsonObjectReader& reader, const QString& name) { return reader.optionalTexts(name); });
    }
    // A text, or else a JSON integer as its decimal digits ("42", "-7"); an identifier the engine may send
    // either way.
    std::optional<QString> textOrInteger(Keys key) const {
        if (std::optional<QString> value = text(key)) return value;
        if (std::optional<qint64> value = integer(key)) return QString::number(*value);
        return std::nullopt;
    }
    template <class T>
    std::optional<T> record(Keys key) const {
        return at(key, [](JsonObjectReader& reader, const QString& name) {
            return reader.optionalRecord<T>(name);
        });
    }
    // A list is all or nothing: one element that fails leaves the whole list absent.
    template <class T>
    std::optional<QList<T>> records(Keys key) const {
        return at(key, [](JsonObjectReader& reader, const QString& name) {
            return reader.optionalRecords<T>(name);
        });
    }

private:
    QJsonObject object_;
};

}  // namespace quenmar
