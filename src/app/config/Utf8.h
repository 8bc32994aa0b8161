#pragma once

// Strict UTF-8 decoding for bytes that must be text (secrets read back from the keychain): malformed bytes
// give nothing instead of replacement characters, and a leading byte-order mark is kept as stored.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace quenmar {

inline std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace quenmar
