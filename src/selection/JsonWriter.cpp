#include "selection/JsonWriter.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace quenmar::JsonWriter {

namespace {

void appendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

// UTF-8 of a text, with unpaired surrogates replaced.
QByteArray utf8(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

class Writer {
public:
    explicit Writer(Options options) : options_(options) {}

    void value(const QJsonValue& v, int level) {
        switch (v.type()) {
            case QJsonValue::Null:
            case QJsonValue::Undefined:
                out_.append("null");
                break;
            case QJsonValue::Bool:
                out_.append(v.toBool() ? "true" : "false");
                break;
            case QJsonValue::Double:
                number(v);
                break;
            case QJsonValue::String:
                string(v.toString());
                break;
            case QJsonValue::Array:
                array(v.toArray(), level);
                break;
            case QJsonValue::Object:
                object(v.toObject(), level);
                break;
        }
    }

    QByteArray take() { return std::move(out_); }

private:
    void indent(int level) { out_.append(QByteArray(2 * level, ' ')); }

    void number(const QJsonValue& v) {
        const QCborValue cbor = QCborValue::fromJsonValue(v);
        if (cbor.isInteger()) {
            out_.append(QByteArray::number(cbor.toInteger()));
        } else {
            out_.append(QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
        }
    }

    void string(const QString& text) {
        static const char hex[] = "0123456789abcdef";
        out_.append('"');
        for (const char c : utf8(text)) {
            const auto b = static_cast<unsigned char>(c);
            switch (b) {
                case '"':
                    out_.append("\\\"");
                    break;
                case '\\':
                    out_.append("\\\\");
                    break;
                case '/':
                    out_.append(options_.escapeSlashes ? "\\/" : "/");
                    break;
                case '\b':
                    out_.append("\\b");
                    break;
                case '\f':
                    out_.append("\\f");
                    break;
                case '\n':
                    out_.append("\\n");
                    break;
                case '\r':
                    out_.append("\\r");
                    break;
                case '\t':
                    out_.append("\\t");
                    break;
                default:
                    if (b < 0x20) {
                        out_.append("\\u00");
                        out_.append(hex[b >> 4]);
                        out_.append(hex[b & 0xF]);
                    } else {
                        out_.append(c);
                    }
            }
        }
        out_.append('"');
    }

    void array(const QJsonArray& a, int level) {
        out_.append("[\n");
        bool first = true;
        for (const QJsonValue& element : a) {
            if (!first) out_.append(",\n");
            first = false;
            indent(level + 1);
            value(element, level + 1);
        }
        out_.append('\n');
        indent(level);
        out_.append(']');
    }

    void object(const QJsonObject& o, int level) {
        std::vector<std::pair<QByteArray, QString>> keys;
        for (auto it = o.begin(); it != o.end(); ++it) keys.emplace_back(utf8(it.key()), it.key());
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out_.append("{\n");
        bool first = true;
        for (const auto& [bytes, key] : keys) {
            if (!first) out_.append(",\n");
            first = false;
            indent(level + 1);
            string(key);
            out_.append(" : ");
            value(o.value(key), level + 1);
        }
        out_.append('\n');
        indent(level);
        out_.append('}');
    }

    Options options_;
    QByteArray out_;
};

}  // namespace

QByteArray prettySorted(const QJsonValue& value, Options options) {
    Writer writer(options);
    writer.value(value, 0);
    return writer.take();
}

}  // namespace quenmar::JsonWriter
