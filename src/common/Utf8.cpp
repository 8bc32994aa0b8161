#include "common/Utf8.h"

#include <QStringDecoder>

namespace quenmar {

std::optional<QString> decodeUtf8(const QByteArray& bytes, ByteOrderMark mark) {
    QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
    if (mark == ByteOrderMark::keep) flags |= QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringConverter::Utf8, flags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QByteArray encodeUtf8(const QString& text) {
    QString repaired = text;
    for (qsizetype i = 0; i < repaired.size(); ++i) {
        const QChar c = repaired.at(i);
        if (c.isHighSurrogate() && i + 1 < repaired.size() && repaired.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            repaired[i] = QChar::ReplacementCharacter;
        }
    }
    return repaired.toUtf8();
}

}  // namespace quenmar
