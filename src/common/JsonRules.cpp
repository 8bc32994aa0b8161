/*
 * Reads integers and JSON under stricter rules than Qt's own. A scanner first walks the raw bytes
 * with one forward cursor and a stack of expected closing brackets, and only text that passes goes
 * to Qt's parser to be built into values. The two integer functions stand apart from the scanner:
 * one takes a parsed JSON value, the other plain text.
 */
#include "common/JsonRules.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <string_view>
#include <vector>

namespace quenmar {

std::optional<qint64> jsonInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    // Qt keeps integers of up to 64 bits exactly; the CBOR view tells whole numbers from fractions and
    // from numbers too large for 64 bits, which Qt holds as doubles.
    const QCborValue cbor = QCborValue::fromJsonValue(value);
    if (!cbor.isInteger()) return std::nullopt;
    return cbor.toInteger();
}

std::optional<qint64> decimalInteger(const QString& text) {
    // Index of the first digit, past an optional sign. An empty text or a lone sign leaves nothing
    // after it and is refused.
    qsizetype digits = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (digits == text.size()) return std::nullopt;
    for (qsizetype i = digits; i < text.size(); ++i) {
        // Checked before the conversion because toLongLong skips surrounding white space; the
        // conversion then only has to catch overflow.
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return number;
}

namespace {

// A grammar check over the bytes, without building anything. Iterative, so that hostile nesting cannot
// exhaust the stack; deeper nesting than Qt's parser accepts is refused here already.
class StrictJsonScanner {
public:
    explicit StrictJsonScanner(const QByteArray& bytes)
        : p_(bytes.constData()), end_(bytes.constData() + bytes.size()) {}

    // Alternates between expecting a value and expecting a comma, a closing bracket or the end.
    // For {"a":[1]} it pushes '}', reads the key and colon, pushes ']', reads 1, then pops both
    // and must be at the end.
    bool scan() {
        if (end_ - p_ >= 3 && uchar(p_[0]) == 0xEF && uchar(p_[1]) == 0xBB && uchar(p_[2]) == 0xBF) p_ += 3;
        std::vector<char> open;
        bool wantValue = true;
        for (;;) {
            skipSpace();
            if (wantValue) {
                if (p_ == end_) return false;
                if (*p_ == '{' || *p_ == '[') {
                    // Tested before the push, so 1000 open containers are accepted and one more is
                    // refused.
                    if (open.size() >= kMaxDepth) return false;
                    const char closing = *p_ == '{' ? '}' : ']';
                    open.push_back(closing);
                    ++p_;
                    skipSpace();
                    // Only here, straight after the opening bracket, may a container close while a
                    // value is wanted. After a comma the bracket falls through to scalar(), so
                    // "[1,]" fails.
                    if (p_ != end_ && *p_ == closing) {
                        open.pop_back();
                        ++p_;
                        wantValue = false;
                    } else if (closing == '}' && !member()) {
                        return false;
                    }
                    continue;
                }
                if (!scalar()) return false;
                wantValue = false;
                continue;
            }
            // Once the outermost value is complete, only white space may follow it.
            if (open.empty()) return p_ == end_;
            if (p_ == end_) return false;
            if (*p_ == open.back()) {
                open.pop_back();
                ++p_;
            } else if (*p_ == ',') {
                ++p_;
                wantValue = true;
                if (open.back() == '}' && !member()) return false;
            } else {
                return false;
            }
        }
    }

private:
    static constexpr std::size_t kMaxDepth = 1000;

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    // A key and its colon; the value follows.
    bool member() {
        skipSpace();
        if (p_ == end_ || *p_ != '"' || !string()) return false;
        skipSpace();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        return true;
    }

    // Needs a byte at the cursor, which scan() has checked. Whatever starts no other scalar goes
    // to number(), which refuses it.
    bool scalar() {
        switch (*p_) {
            case '"':
                return string();
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return number();
        }
    }

    // Does not look at what follows the word: in "truex" the "x" is left for scan() to refuse.
    bool literal(std::string_view word) {
        if (std::size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool digits() {
        const char* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ != start;
    }

    bool number() {
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_) return false;
        // A leading zero stands alone, so "01" stops after the 0 and scan() refuses the 1 that is
        // left.
        if (*p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (!digits()) return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        return true;
    }

    // Four hex digits after "\u".
    bool codeUnit(char16_t& unit) {
        if (end_ - p_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = *p_;
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                return false;
            }
            // For "00e9" the value goes 0, 0, 14, then 14 * 16 + 9 = 233.
            unit = char16_t(unit * 16 + digit);
        }
        return true;
    }

    // Must be called with the cursor on the opening quote, which it skips unchecked.
    bool string() {
        ++p_;  // the opening quote
        while (p_ != end_) {
            // Without the cast, bytes of 0x80 and above would be negative where char is signed,
            // and the control character test would refuse non-ASCII text.
            const auto c = uchar(*p_++);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (p_ == end_) return false;
            const char escape = *p_++;
            if (escape != 'u') {
                if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) return false;
                continue;
            }
            char16_t unit;
            if (!codeUnit(unit)) return false;
            if (QChar::isLowSurrogate(unit)) return false;
            if (QChar::isHighSurrogate(unit)) {
                char16_t low;
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                p_ += 2;
                if (!codeUnit(low) || !QChar::isLowSurrogate(low)) return false;
            }
        }
        return false;
    }

    // Both pointers look into the caller's byte array, which must outlive the scanner and stay
    // unchanged.
    const char* p_;
    const char* end_;
};

}  // namespace

bool isStrictJson(const QByteArray& bytes) {
    return StrictJsonScanner(bytes).scan();
}

std::optional<QJsonValue> parseStrictJson(const QByteArray& bytes) {
    if (!isStrictJson(bytes)) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A bare scalar such as 3 passes the grammar check but ends here, as a QJsonDocument holds
    // only an object or an array.
    if (error.error != QJsonParseError::NoError || document.isNull()) return std::nullopt;
    if (document.isArray()) return QJsonValue(document.array());
    return QJsonValue(document.object());
}

}  // namespace quenmar
