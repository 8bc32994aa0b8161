#pragma once

// Strict UTF-8 in both directions. Decoding gives nothing for malformed bytes instead of replacement
// characters; encoding writes each unpaired surrogate (a cut through a pair) as U+FFFD, where Qt's own
// conversion would write a question mark.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quenmar {

// Whether a leading byte-order mark stays in the text (secrets are kept exactly as stored) or is dropped
// (text piped in by another program).
enum class ByteOrderMark { keep, drop };

std::optional<QString> decodeUtf8(const QByteArray& bytes, ByteOrderMark mark = ByteOrderMark::keep);

QByteArray encodeUtf8(const QString& text);

// The text with each unpaired surrogate replaced by U+FFFD. Another program's text (a selection, a file, an
// RTF escape) can hold one, and strict UTF-8 and JSON readers refuse it wherever it is written.
QString withPairedSurrogates(QString text);
// The same for every string and key of a JSON value.
QJsonValue withPairedSurrogates(const QJsonValue& value);

}  // namespace quenmar
