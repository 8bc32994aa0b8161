/*
 * Turns a tree of JSON values into indented, key-sorted bytes by recursion. value() picks the
 * writer for each type, and array() and object() call it again one level deeper, all appending to
 * one buffer that take() hands over at the end. The level travels as an argument, so nothing needs
 * restoring on the way back up.
 */
#include "selection/JsonWriter.h"

#include "common/JsonRules.h"
#include "common/Utf8.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace quenmar::JsonWriter {

namespace {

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

    // Moves the buffer out, so it is called once, after the whole value is written.
    QByteArray take() { return std::move(out_); }

private:
    void indent(int level) { out_.append(QByteArray(2 * level, ' ')); }

    void number(const QJsonValue& v) {
        if (const std::optional<qint64> integer = jsonInteger(v)) {
            out_.append(QByteArray::number(*integer));
        } else {
            // The shortest form has the fewest digits that still read back as the same double, so
            // 0.1 stays 0.1.
            out_.append(QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
        }
    }

    void string(const QString& text) {
        static const char hex[] = "0123456789abcdef";
        out_.append('"');
        for (const char c : encodeUtf8(text)) {
            // Where char is signed, bytes of non-ASCII text are negative and would pass the
            // control-character test below; unsigned, they are copied through unchanged.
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
        // The caller has already indented this line. Both this line feed and the one after the
        // loop are written whatever the count, which leaves the empty line in an empty array.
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
        // The original key is kept beside its bytes for the lookup below: encoding replaces an
        // unpaired surrogate, so the bytes may no longer name the same key.
        std::vector<std::pair<QByteArray, QString>> keys;
        for (auto it = o.begin(); it != o.end(); ++it) keys.emplace_back(encodeUtf8(it.key()), it.key());
        // Comparing the QStrings would go by UTF-16 units and put U+1F600 (D83D first) before
        // U+FFFD; by UTF-8 bytes, EF sorts before F0 and the order is reversed.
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
