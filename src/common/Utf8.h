#pragma once

// Strict UTF-8 in both directions. Decoding gives nothing for malformed bytes instead of replacement
// characters; encoding writes each unpaired surrogate (a cut through a pair) as U+FFFD, where Qt's own
// conversion would write a question mark.

#include <QByteArray>
#include <QString>

#include <optional>

namespace quenmar {

// Whether a leading byte-order mark stays in the text (secrets are kept exactly as stored) or is dropped
// (text piped in by another program).
enum class ByteOrderMark { keep, drop };

std::optional<QString> decodeUtf8(const QByteArray& bytes, ByteOrderMark mark = ByteOrderMark::keep);

QByteArray encodeUtf8(const QString& text);

}  // namespace quenmar
