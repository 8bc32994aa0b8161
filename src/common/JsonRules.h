#pragma once

// The rules every JSON reader of the program shares: what counts as an integer, and what counts as JSON at
// all. Qt's parser is lenient where standard decoders are not (raw control characters and unknown escapes
// inside strings, unpaired surrogate escapes, numbers such as ".5" or "1."); whatever the programs we talk
// to would refuse as JSON, these rules refuse too.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quenmar {

// The value as a signed 64-bit integer when it is a JSON number with a whole value in that range (a
// whole number written with a fraction part or an exponent counts: 3.0 and 1e2 do; 2.5, 2^63 and text
// do not).
std::optional<qint64> jsonInteger(const QJsonValue& value);

// A text of exactly one optional sign and ASCII digits ("+5432", "-1", "017") within the signed 64-bit
// range; nothing for anything else (blanks, other digits, fractions, an empty text).
std::optional<qint64> decimalInteger(const QString& text);

// True when the bytes are exactly one JSON value by the standard grammar, with white space around it
// allowed (and a leading UTF-8 byte-order mark, which Qt skips too). It checks the grammar only; the
// encoding is left to Qt's parser, which refuses malformed UTF-8 itself.
bool isStrictJson(const QByteArray& bytes);

// Parses one JSON object or array that passes `isStrictJson`; nullopt for anything else.
std::optional<QJsonValue> parseStrictJson(const QByteArray& bytes);

}  // namespace quenmar
