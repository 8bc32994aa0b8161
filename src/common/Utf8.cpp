#include "common/Utf8.h"

#include <QJsonArray>
#include <QJsonObject>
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
    return withPairedSurrogates(text).toUtf8();
}

QString withPairedSurrogates(QString text) {
    const qsizetype size = text.size();
    const QChar* units = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (!units[i].isSurrogate()) continue;
        if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate()) {
            ++i;
        } else {
            text[i] = QChar::ReplacementCharacter;  // detaches once; `units` is read again below
            units = text.constData();
        }
    }
    return text;
}

QJsonValue withPairedSurrogates(const QJsonValue& value) {
    if (value.isString()) return withPairedSurrogates(value.toString());
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if (element.isString() || element.isArray() || element.isObject())
                array.replace(i, withPairedSurrogates(element));
        }
        return array;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject repaired;
        for (auto member = object.begin(); member != object.end(); ++member)
            repaired.insert(withPairedSurrogates(member.key()), withPairedSurrogates(member.value()));
        return repaired;
    }
    return value;
}

}  // namespace quenmar
