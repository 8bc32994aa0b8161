#pragma once

// Reading and writing the JSON records exchanged with the engine.
//
// Every record follows the same rules: keys are the field names; keys a record does not name are
// ignored; an optional key that is missing or null reads as absent; a required key that is missing,
// null or of another JSON type makes the whole record undecodable. Optional values are left out when
// written, never written as null. Integers are kept exact as signed 64-bit values.

#include "common/JsonRules.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// Why a record could not be read. `path` names the offending value ("evidence.totalLines",
// "turns[2].role"); it is empty when the document as a whole is at fault.
class JsonDecodeError {
public:
    enum class Case { notJson, missingKey, wrongType };

    JsonDecodeError() = default;
    JsonDecodeError(Case kind, QString path, QString expected = {})
        : kind_(kind), path_(std::move(path)), expected_(std::move(expected)) {}

    Case kind() const { return kind_; }
    const QString& path() const { return path_; }
    // For wrongType: "a text", "an integer", ...
    const QString& expected() const { return expected_; }

    // The sentence shown to the user.
    QString message() const;

    bool operator==(const JsonDecodeError&) const = default;

private:
    Case kind_ = Case::notJson;
    QString path_;
    QString expected_;
};

// Reads the fields of one JSON object, remembering the first failure. After a failure every further
// read gives a default value, so a decoder reads all its fields and checks `ok()` once at the end.
class JsonObjectReader {
public:
    // A value that is not an object fails at once.
    JsonObjectReader(const QJsonValue& value, JsonDecodeError* error);

    bool ok() const { return ok_; }

    QString text(const QString& key);
    std::optional<QString> optionalText(const QString& key);
    qint64 integer(const QString& key);
    std::optional<qint64> optionalInteger(const QString& key);
    double number(const QString& key);
    std::optional<double> optionalNumber(const QString& key);
    bool flag(const QString& key);
    std::optional<bool> optionalFlag(const QString& key);
    QStringList texts(const QString& key);
    std::optional<QStringList> optionalTexts(const QString& key);
    // A list of lists of texts.
    QList<QStringList> textLists(const QString& key);
    // An object read as a map by its keys, of texts or of lists of texts.
    QMap<QString, QString> textMap(const QString& key);
    QMap<QString, QStringList> textListMap(const QString& key);

    // A JSON object with free keys whose values are all integers.
    std::optional<QMap<QString, qint64>> optionalIntegerMap(const QString& key);

    // Never fails: a JSON integer, or a text of one optional sign and ASCII digits within the signed 64-bit
    // range ("+5432", "-1"); anything else (blanks, fractions, other types) reads as absent.
    std::optional<qint64> lenientInteger(const QString& key);

    // Nested records are read with `T::fromJson(const QJsonValue&, JsonDecodeError*)`.
    template <class T>
    T record(const QString& key) {
        const QJsonValue value = required(key);
        if (!ok_) return T{};
        return decodeNested<T>(value, key);
    }

    template <class T>
    std::optional<T> optionalRecord(const QString& key) {
        const QJsonValue value = optional(key);
        if (!ok_ || value.isUndefined()) return std::nullopt;
        return decodeNested<T>(value, key);
    }

    template <class T>
    QList<T> records(const QString& key) {
        const QJsonValue value = required(key);
        if (!ok_) return {};
        return decodeList<T>(value, key);
    }

    template <class T>
    std::optional<QList<T>> optionalRecords(const QString& key) {
        const QJsonValue value = optional(key);
        if (!ok_ || value.isUndefined()) return std::nullopt;
        return decodeList<T>(value, key);
    }

    // A JSON object with free keys whose values are all records of type T.
    template <class T>
    std::optional<QMap<QString, T>> optionalRecordMap(const QString& key) {
        const std::optional<QJsonObject> entries = optionalMapObject(key);
        if (!entries) return std::nullopt;
        QMap<QString, T> map;
        for (auto it = entries->begin(); it != entries->end() && ok_; ++it) {
            map.insert(it.key(), decodeNested<T>(it.value(), key + QLatin1Char('.') + it.key()));
        }
        if (!ok_) return std::nullopt;
        return map;
    }

private:
    // The value of a required key; records missingKey for a missing or null one.
    QJsonValue required(const QString& key);
    // The value of an optional key; undefined for a missing or null one.
    QJsonValue optional(const QString& key);
    void fail(JsonDecodeError::Case kind, const QString& path, const QString& expected = {});
    QStringList textList(const QJsonValue& value, const QString& key);
    // The object under an optional key whose keys are free (a map); records wrongType for another value.
    std::optional<QJsonObject> optionalMapObject(const QString& key);
    // The same under a required key; missingKey for a missing or null one.
    QJsonObject mapObject(const QString& key);

    template <class T>
    T decodeNested(const QJsonValue& value, const QString& path) {
        JsonDecodeError nested;
        std::optional<T> decoded = T::fromJson(value, &nested);
        if (!decoded) {
            fail(nested.kind(), joinPath(path, nested.path()), nested.expected());
            return T{};
        }
        return std::move(*decoded);
    }

    template <class T>
    QList<T> decodeList(const QJsonValue& value, const QString& key) {
        if (!value.isArray()) {
            fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("a list"));
            return {};
        }
        const QJsonArray array = value.toArray();
        QList<T> items;
        items.reserve(array.size());
        for (qsizetype i = 0; i < array.size() && ok_; ++i) {
            items.append(
                decodeNested<T>(array.at(i), key + QLatin1Char('[') + QString::number(i) + QLatin1Char(']')));
        }
        return ok_ ? items : QList<T>{};
    }

    static QString joinPath(const QString& outer, const QString& inner);

    QJsonObject object_;
    JsonDecodeError* error_;
    bool ok_ = true;
};

// Parses a whole document (for example an engine's standard output) and decodes it as T.
template <class T>
std::optional<T> decodeJsonDocument(const QByteArray& bytes, JsonDecodeError* error = nullptr);

// Parses bytes into a JSON value; nullopt (and notJson) when they are not one JSON object or array by the
// strict rules of JsonRules.h.
std::optional<QJsonValue> parseJsonDocument(const QByteArray& bytes, JsonDecodeError* error = nullptr);

template <class T>
std::optional<T> decodeJsonDocument(const QByteArray& bytes, JsonDecodeError* error) {
    const std::optional<QJsonValue> value = parseJsonDocument(bytes, error);
    if (!value) return std::nullopt;
    return T::fromJson(*value, error);
}

// Writing helpers.
namespace recordjson {

inline void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value) object.insert(key, *value);
}
inline void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<qint64>& value) {
    if (value) object.insert(key, *value);
}
inline void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<double>& value) {
    if (value) object.insert(key, *value);
}
inline void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<bool>& value) {
    if (value) object.insert(key, *value);
}
inline void insertIfPresent(QJsonObject& object, const QString& key,
                            const std::optional<QStringList>& value) {
    if (value) object.insert(key, QJsonArray::fromStringList(*value));
}

QJsonArray array(const QList<QStringList>& lists);
QJsonObject object(const QMap<QString, QString>& map);
QJsonObject object(const QMap<QString, QStringList>& map);

template <class T>
QJsonArray array(const QList<T>& items) {
    QJsonArray result;
    for (const T& item : items) result.append(item.toJson());
    return result;
}

template <class T>
void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QList<T>>& items) {
    if (items) object.insert(key, array(*items));
}

}  // namespace recordjson

}  // namespace quenmar
