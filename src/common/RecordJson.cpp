/*
 * Decodes JSON objects field by field and builds JSON back from Qt containers. A field is looked
 * up through required() or optional(), which settle absence, and the typed method then checks the
 * type; lenientInteger() alone goes to the object directly and records no failure. The first
 * failure clears ok_ and fills the caller's error, and later reads see the flag and return
 * defaults. Lists and maps extend the key into a path, so that the error names the exact element.
 */
#include "common/RecordJson.h"

namespace quenmar {

// For example, path "turns[2].role" with expected "a text" ends in: "turns[2].role" is not a text.
// An empty path means the document's outermost value has the wrong type, so no key is quoted.
QString JsonDecodeError::message() const {
    const QString lead = QStringLiteral("The engine's answer could not be read: ");
    switch (kind_) {
        case Case::notJson:
            return lead + QStringLiteral("it is not valid JSON.");
        case Case::missingKey:
            return lead + QStringLiteral("\"%1\" is missing.").arg(path_);
        case Case::wrongType:
            if (path_.isEmpty()) return lead + QStringLiteral("it is not %1.").arg(expected_);
            // Both texts go into one arg() call, so a "%2" inside a path, which can hold free map
            // keys, is not taken for a placeholder.
            return lead + QStringLiteral("\"%1\" is not %2.").arg(path_, expected_);
    }
    // Reached only if kind_ holds none of the enumerators.
    return lead;
}

// The error is written only on failure and may be null; after a success it keeps what it held
// before.
std::optional<QJsonValue> parseJsonDocument(const QByteArray& bytes, JsonDecodeError* error) {
    std::optional<QJsonValue> value = parseStrictJson(bytes);
    if (!value && error) *error = JsonDecodeError(JsonDecodeError::Case::notJson, {});
    return value;
}

// The failure has an empty path because the reader doesn't know under which key its value stood.
// decodeNested() puts that key in front through joinPath().
JsonObjectReader::JsonObjectReader(const QJsonValue& value, JsonDecodeError* error) : error_(error) {
    if (!value.isObject()) {
        fail(JsonDecodeError::Case::wrongType, {}, QStringLiteral("an object"));
        return;
    }
    object_ = value.toObject();
}

// Only the first failure is kept, since later ones may merely follow from it. The flag is cleared
// even without an error target, so ok() is reliable when error_ is null.
void JsonObjectReader::fail(JsonDecodeError::Case kind, const QString& path, const QString& expected) {
    if (!ok_) return;
    ok_ = false;
    if (error_) *error_ = JsonDecodeError(kind, path, expected);
}

// Joins "turns[2]" and "role" to "turns[2].role", but "rows" and "[1]" to "rows[1]" without a dot.
// An empty inner path means the nested value itself is at fault, so the outer path already names
// it.
QString JsonObjectReader::joinPath(const QString& outer, const QString& inner) {
    if (inner.isEmpty()) return outer;
    if (inner.startsWith(QLatin1Char('['))) return outer + inner;
    return outer + QLatin1Char('.') + inner;
}

// A null value counts as missing, not as a wrong type. Callers must test ok_ before the type,
// because the value returned after a failure is itself a JSON null.
QJsonValue JsonObjectReader::required(const QString& key) {
    if (!ok_) return {};
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) {
        fail(JsonDecodeError::Case::missingKey, key);
        return {};
    }
    return value;
}

// Folds a missing key, a null and an earlier failure into Undefined, so callers have one test for
// absence. Undefined is spelled out because a default QJsonValue is null.
QJsonValue JsonObjectReader::optional(const QString& key) {
    if (!ok_) return QJsonValue(QJsonValue::Undefined);
    const QJsonValue value = object_.value(key);
    if (value.isNull()) return QJsonValue(QJsonValue::Undefined);
    return value;
}

QString JsonObjectReader::text(const QString& key) {
    const QJsonValue value = required(key);
    if (!ok_) return {};
    if (!value.isString()) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("a text"));
        return {};
    }
    return value.toString();
}

std::optional<QString> JsonObjectReader::optionalText(const QString& key) {
    const QJsonValue value = optional(key);
    if (!ok_ || value.isUndefined()) return std::nullopt;
    if (!value.isString()) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("a text"));
        return std::nullopt;
    }
    return value.toString();
}

qint64 JsonObjectReader::integer(const QString& key) {
    const QJsonValue value = required(key);
    if (!ok_) return 0;
    const std::optional<qint64> integer = jsonInteger(value);
    if (!integer) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("an integer"));
        return 0;
    }
    return *integer;
}

// A value that is no integer also gives nullopt, as an absent key does; only ok() tells the two
// apart.
std::optional<qint64> JsonObjectReader::optionalInteger(const QString& key) {
    const QJsonValue value = optional(key);
    if (!ok_ || value.isUndefined()) return std::nullopt;
    const std::optional<qint64> integer = jsonInteger(value);
    if (!integer) fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("an integer"));
    return integer;
}

// A whole number such as 3 passes isDouble() and reads as 3.0, while the text "3" fails.
double JsonObjectReader::number(const QString& key) {
    const QJsonValue value = required(key);
    if (!ok_) return 0;
    if (!value.isDouble()) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("a number"));
        return 0;
    }
    return value.toDouble();
}

std::optional<double> JsonObjectReader::optionalNumber(const QString& key) {
    const QJsonValue value = optional(key);
    if (!ok_ || value.isUndefined()) return std::nullopt;
    if (!value.isDouble()) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("a number"));
        return std::nullopt;
    }
    return value.toDouble();
}

// Nothing is converted: 0, 1 and "true" are wrong types here.
bool JsonObjectReader::flag(const QString& key) {
    const QJsonValue value = required(key);
    if (!ok_) return false;
    if (!value.isBool()) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("true or false"));
        return false;
    }
    return value.toBool();
}

std::optional<bool> JsonObjectReader::optionalFlag(const QString& key) {
    const QJsonValue value = optional(key);
    if (!ok_ || value.isUndefined()) return std::nullopt;
    if (!value.isBool()) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("true or false"));
        return std::nullopt;
    }
    return value.toBool();
}

// The key may already be a path: for "rows[1]" a bad first item is reported as "rows[1][0]". One
// bad item discards the whole list, and the empty list returned then differs from a truly empty
// one only by ok_.
QStringList JsonObjectReader::textList(const QJsonValue& value, const QString& key) {
    if (!value.isArray()) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("a list"));
        return {};
    }
    const QJsonArray array = value.toArray();
    QStringList items;
    items.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue item = array.at(i);
        if (!item.isString()) {
            // A null element is not an absent one: lists of texts hold texts only.
            fail(JsonDecodeError::Case::wrongType,
                 key + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'), QStringLiteral("a text"));
            return {};
        }
        items.append(item.toString());
    }
    return items;
}

QStringList JsonObjectReader::texts(const QString& key) {
    const QJsonValue value = required(key);
    if (!ok_) return {};
    return textList(value, key);
}

std::optional<QStringList> JsonObjectReader::optionalTexts(const QString& key) {
    const QJsonValue value = optional(key);
    if (!ok_ || value.isUndefined()) return std::nullopt;
    QStringList items = textList(value, key);
    // textList() reports failure only through ok_; without this test a malformed list would come
    // back as a present but empty one.
    if (!ok_) return std::nullopt;
    return items;
}

QList<QStringList> JsonObjectReader::textLists(const QString& key) {
    const QJsonValue value = required(key);
    if (!ok_) return {};
    if (!value.isArray()) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("a list"));
        return {};
    }
    const QJsonArray array = value.toArray();
    QList<QStringList> lists;
    // The loop stops after the first bad row. That row has already been appended as an empty list,
    // which is why the return below drops everything collected.
    for (qsizetype i = 0; i < array.size() && ok_; ++i) {
        lists.append(textList(array.at(i), key + QLatin1Char('[') + QString::number(i) + QLatin1Char(']')));
    }
    return ok_ ? lists : QList<QStringList>{};
}

std::optional<QJsonObject> JsonObjectReader::optionalMapObject(const QString& key) {
    const QJsonValue value = optional(key);
    if (!ok_ || value.isUndefined()) return std::nullopt;
    if (!value.isObject()) {
        fail(JsonDecodeError::Case::wrongType, key, QStringLiteral("an object"));
        return std::nullopt;
    }
    return value.toObject();
}

// The first call is made only for its effect of recording missingKey. The second looks the key up
// again and records wrongType for anything but an object, in which case value_or() supplies an
// empty one.
QJsonObject JsonObjectReader::mapObject(const QString& key) {
    required(key);
    if (!ok_) return {};
    return optionalMapObject(key).value_or(QJsonObject{});
}

// After a failed lookup the object is empty and ok_ is false, so the loop is skipped and an empty
// map returned. A wrong value under "de" in "names" is reported as "names.de".
QMap<QString, QString> JsonObjectReader::textMap(const QString& key) {
    const QJsonObject object = mapObject(key);
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end() && ok_; ++it) {
        if (!it.value().isString()) {
            fail(JsonDecodeError::Case::wrongType, joinPath(key, it.key()), QStringLiteral("a text"));
            break;
        }
        map.insert(it.key(), it.value().toString());
    }
    return ok_ ? map : QMap<QString, QString>{};
}

QMap<QString, QStringList> JsonObjectReader::textListMap(const QString& key) {
    const QJsonObject object = mapObject(key);
    QMap<QString, QStringList> map;
    for (auto it = object.begin(); it != object.end() && ok_; ++it) {
        // A failed list is inserted as an empty one, but the cleared flag ends the loop and the
        // map is discarded below.
        map.insert(it.key(), textList(it.value(), joinPath(key, it.key())));
    }
    return ok_ ? map : QMap<QString, QStringList>{};
}

// One value that is no integer rejects the whole map, so callers never get a partial one. An empty
// object still gives a present, empty map.
std::optional<QMap<QString, qint64>> JsonObjectReader::optionalIntegerMap(const QString& key) {
    const std::optional<QJsonObject> entries = optionalMapObject(key);
    if (!entries) return std::nullopt;
    QMap<QString, qint64> map;
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const std::optional<qint64> integer = jsonInteger(it.value());
        if (!integer) {
            fail(JsonDecodeError::Case::wrongType, key + QLatin1Char('.') + it.key(),
                 QStringLiteral("an integer"));
            return std::nullopt;
        }
        map.insert(it.key(), *integer);
    }
    return map;
}

// Tries the value as a JSON integer first and then as decimal text, so 5432 and "+5432" give the
// same result. A value that fits neither leaves ok_ untouched, so the rest of the record can still
// be read.
std::optional<qint64> JsonObjectReader::lenientInteger(const QString& key) {
    if (!ok_) return std::nullopt;
    const QJsonValue value = object_.value(key);
    if (const std::optional<qint64> integer = jsonInteger(value)) return integer;
    if (!value.isString()) return std::nullopt;
    return decimalInteger(value.toString());
}

namespace recordjson {

// The form textLists() reads: each inner list becomes a nested array, and an empty one stays as an
// empty array, so positions are kept.
QJsonArray array(const QList<QStringList>& lists) {
    QJsonArray result;
    for (const QStringList& list : lists) result.append(QJsonArray::fromStringList(list));
    return result;
}

// The form textMap() reads; an empty map is written as an empty object, which reads back as
// present.
QJsonObject object(const QMap<QString, QString>& map) {
    QJsonObject result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) result.insert(it.key(), it.value());
    return result;
}

// The counterpart of textListMap(), with each key's list written as an array of texts.
QJsonObject object(const QMap<QString, QStringList>& map) {
    QJsonObject result;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return result;
}

}  // namespace recordjson

}  // namespace quenmar
