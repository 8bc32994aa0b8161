#include "app/shell/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

namespace quenmar {
namespace {

// Deeper structures than this are refused, so a hostile file cannot exhaust the stack.
constexpr int kMaximumDepth = 64;

class Reader {
public:
    explicit Reader(const QByteArray& data) : xml_(data) {}

    std::optional<QVariant> document() {
        if (!nextElement() || xml_.name() != QLatin1String("plist")) return std::nullopt;
        if (!nextElement()) return std::nullopt;
        std::optional<QVariant> value = element(0);
        if (!value) return std::nullopt;
        // Nothing but the end of the plist may follow.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return std::nullopt;
        }
        if (xml_.hasError()) return std::nullopt;
        return value;
    }

private:
    // Moves to the next start element; false at an end element, at stray text or at the end of the
    // document (the last two also mark the reader as failed).
    bool nextElement() {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return true;
            if (xml_.isEndElement()) return false;
            if (xml_.isCharacters() && !xml_.isWhitespace()) break;
        }
        xml_.raiseError(QStringLiteral("unexpected content"));
        return false;
    }

    // The value whose start element the reader is at; afterwards the reader is at its end element.
    std::optional<QVariant> element(int depth) {
        if (depth > kMaximumDepth) return std::nullopt;
        const QStringView name = xml_.name();
        if (name == QLatin1String("dict")) return dictionary(depth);
        if (name == QLatin1String("array")) return array(depth);
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool value = name == QLatin1String("true");
            if (nextElement() || xml_.hasError()) return std::nullopt;
            return QVariant(value);
        }
        const QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError()) return std::nullopt;
        if (name == QLatin1String("string")) return QVariant(text);
        if (name == QLatin1String("integer")) {
            bool ok = false;
            const qint64 value = text.trimmed().toLongLong(&ok);
            return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
        }
        if (name == QLatin1String("data")) return QVariant(QByteArray::fromBase64(text.toLatin1()));
        if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            return date.isValid() ? std::optional<QVariant>(QVariant(date)) : std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<QVariant> dictionary(int depth) {
        QVariantMap map;
        while (nextElement()) {
            if (xml_.name() != QLatin1String("key")) return std::nullopt;
            const QString key = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml_.hasError() || !nextElement()) return std::nullopt;
            std::optional<QVariant> value = element(depth + 1);
            if (!value) return std::nullopt;
            map.insert(key, *value);
        }
        if (xml_.hasError()) return std::nullopt;
        return QVariant(map);
    }

    std::optional<QVariant> array(int depth) {
        QVariantList list;
        while (nextElement()) {
            std::optional<QVariant> value = element(depth + 1);
            if (!value) return std::nullopt;
            list.append(*value);
        }
        if (xml_.hasError()) return std::nullopt;
        return QVariant(list);
    }

    QXmlStreamReader xml_;
};

}  // namespace

std::optional<QVariant> PropertyList::parse(const QByteArray& data) {
    return Reader(data).document();
}

std::optional<QVariantMap> PropertyList::readDictionary(const QString& path) {
    QFile file(path);
    // An Info.plist is small; a large file is no property list of ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024) return std::nullopt;
    const std::optional<QVariant> value = parse(file.readAll());
    if (!value || value->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return value->toMap();
}

}  // namespace quenmar
