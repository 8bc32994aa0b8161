/*
 * Extracts plain text from RTF in one pass over the bytes, handing it piece by piece to a
 * collector that can stop the reading. A stack of groups carries what braces scope: whether text
 * is skipped and how long a Unicode fallback is. Bytes in the document's code page gather in
 * bytes_ and are decoded together, so they must be flushed before other text is appended or the
 * code page changes. Malformed input fails the read, while a document that simply ends early still
 * gives its text.
 */
#include "app/shell/RtfText.h"

#include "app/shell/DocumentTextCollector.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <limits>
#include <map>
#include <vector>

namespace quenmar {
namespace {

// Destinations whose text is not document text.
const QSet<QByteArray>& skippedDestinations() {
    // Matched against the first control word of a group. A field's instruction (fldinst) is
    // dropped, while its result (fldrslt) is not listed and so is read as text.
    static const QSet<QByteArray> names{
        "fonttbl",      "colortbl",
        "stylesheet",   "info",
        "pict",         "object",
        "listtable",    "listoverridetable",
        "revtbl",       "rsidtbl",
        "generator",    "xmlnstbl",
        "themedata",    "colorschememapping",
        "latentstyles", "datastore",
        "fldinst",      "filetbl",
        "header",       "headerl",
        "headerr",      "headerf",
        "footer",       "footerl",
        "footerr",      "footerf",
        "private",      "pn",
        "pntext",       "listtext",
        "shppict",      "nonshppict",
        "bkmkstart",    "bkmkend",
        "userprops",    "docvar",
    };
    return names;
}

// Control words that stand for a character.
const QHash<QByteArray, QString>& characterWords() {
    // Cells end in a tab and rows in a line break, so a table comes out as tab-separated lines.
    static const QHash<QByteArray, QString> words{
        {"par", QStringLiteral("\n")},           {"line", QStringLiteral("\n")},
        {"sect", QStringLiteral("\n")},          {"page", QStringLiteral("\n")},
        {"row", QStringLiteral("\n")},           {"tab", QStringLiteral("\t")},
        {"cell", QStringLiteral("\t")},          {"emdash", QStringLiteral("\u2014")},
        {"endash", QStringLiteral("\u2013")},    {"bullet", QStringLiteral("\u2022")},
        {"lquote", QStringLiteral("\u2018")},    {"rquote", QStringLiteral("\u2019")},
        {"ldblquote", QStringLiteral("\u201C")}, {"rdblquote", QStringLiteral("\u201D")},
        {"emspace", QStringLiteral("\u2003")},   {"enspace", QStringLiteral("\u2002")},
    };
    return words;
}

// The converter for an RTF code page number; Windows Western when there is none for it.
QByteArray codePageName(int codePage) {
    // These pages have converters whose names do not follow the "windows-N" pattern tried below,
    // as 1251 does with windows-1251.
    switch (codePage) {
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        case 10000:
            return "macintosh";
        default:
            break;
    }
    const QByteArray windows = "windows-" + QByteArray::number(codePage);
    if (QStringDecoder(windows.constData()).isValid()) return windows;
    return "windows-1252";
}

// Serves one read: the position and the group stack are not reset, and the input and the collector
// are held by reference, so both must outlive it.
class RtfReader {
public:
    RtfReader(const QByteArray& rtf, DocumentTextCollector& text) : data_(rtf), text_(text) {}

    // On false, text appended so far stays in the collector, so the caller has to discard it. A
    // collector that stops ends the loop and still gives true.
    bool read() {
        if (!data_.startsWith("{\\rtf")) return false;
        while (position_ < data_.size() && !text_.stopped()) {
            const char c = data_.at(position_);
            if (c == '{') {
                ++position_;
                flushBytes();
                // Bounds the stack, which would otherwise grow with input that keeps opening
                // braces.
                if (int(groups_.size()) >= RtfText::maximumDepth) return false;
                // The new group starts as a copy of its parent, so everything nested in a skipped
                // destination is skipped too, and closing it brings the parent's settings back.
                groups_.push_back(groups_.empty() ? Group{} : groups_.back());
                groups_.back().destinationPending = true;
                skipFallback_ = 0;
            } else if (c == '}') {
                ++position_;
                flushBytes();
                if (groups_.empty()) return false;
                groups_.pop_back();
                skipFallback_ = 0;
                if (groups_.empty()) break;  // the document's own group is closed
            } else if (c == '\\') {
                ++position_;
                if (!controlSequence()) return false;
            } else if (c == '\r' || c == '\n') {
                // Raw line ends only wrap the file. They neither count as fallback nor flush, so a
                // two-byte character escaped across a line break stays whole.
                ++position_;
            } else {
                ++position_;
                if (groups_.empty()) return false;
                groups_.back().destinationPending = false;
                // Tested before skipping(), so that the fallback count goes down for each
                // character passed.
                if (consumedAsFallback()) continue;
                if (skipping()) continue;
                if (uchar(c) >= 0x80) {
                    bytes_.append(c);
                } else {
                    flushBytes();
                    text_.append(QLatin1Char(c));
                }
            }
        }
        // A document cut short still gives what was read.
        flushBytes();
        return true;
    }

private:
    struct Group {
        bool skip = false;
        bool destinationPending = false;  // at the start of the group, where a destination word may come
        int fallbackLength = 1;           // \ucN
    };

    bool skipping() const { return groups_.empty() || groups_.back().skip; }

    // Characters right after \uN stand in for it in readers without Unicode; they are dropped.
    bool consumedAsFallback() {
        if (skipFallback_ <= 0) return false;
        --skipFallback_;
        return true;
    }

    void flushBytes() {
        if (bytes_.isEmpty()) return;
        // One decoder per code page: looking one up by name costs more than decoding a few bytes, and a
        // document may switch between plain and escaped text at every character.
        auto decoder = decoders_.find(codePage_);
        if (decoder == decoders_.end())
            decoder = decoders_
                          .emplace(codePage_, QStringDecoder(codePageName(codePage_).constData(),
                                                             QStringConverter::Flag::Stateless))
                          .first;
        // Stateless, so an incomplete character at the end of one run does not spill into the
        // next.
        text_.append(QString(decoder->second.decode(bytes_)));
        bytes_.clear();
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // After a backslash.
    bool controlSequence() {
        if (position_ >= data_.size()) return false;
        if (groups_.empty()) return false;
        const char c = data_.at(position_);
        if (!isLetter(c)) {
            ++position_;
            return controlSymbol(c);
        }
        const qsizetype start = position_;
        while (position_ < data_.size() && isLetter(data_.at(position_))) ++position_;
        const QByteArray word = data_.mid(start, position_ - start);
        std::optional<qint64> parameter;
        if (position_ < data_.size() && (data_.at(position_) == '-' || isDigit(data_.at(position_)))) {
            const qsizetype numberStart = position_;
            ++position_;
            // Stops at 11 characters, sign included, which always fits in a qint64.
            while (position_ < data_.size() && isDigit(data_.at(position_)) && position_ - numberStart < 11)
                ++position_;
            parameter = data_.mid(numberStart, position_ - numberStart).toLongLong();
        }
        // One space after a control word is its delimiter and not text; a second space is kept.
        if (position_ < data_.size() && data_.at(position_) == ' ') ++position_;
        return controlWord(word, parameter);
    }

    bool controlSymbol(char c) {
        Group& group = groups_.back();
        if (c == '*') {
            // An optional destination: skipped whole by readers that do not know it.
            if (group.destinationPending) group.skip = true;
            return true;
        }
        group.destinationPending = false;
        if (c == '\'') {
            // Two hex digits must follow: \'e9 gives the byte E9, which is é in Windows Western.
            if (position_ + 2 > data_.size()) return false;
            bool ok = false;
            const int value = data_.mid(position_, 2).toInt(&ok, 16);
            if (!ok) return false;
            position_ += 2;
            // The digits are already passed here, so the whole escape counts as one fallback
            // character.
            if (consumedAsFallback() || skipping()) return true;
            bytes_.append(char(value));
            return true;
        }
        if (consumedAsFallback() || skipping()) return true;
        flushBytes();
        switch (c) {
            case '\\':
            case '{':
            case '}':
                text_.append(QLatin1Char(c));
                break;
            case '~':
                text_.append(QChar(0x00A0));
                break;
            case '_':
                text_.append(QChar(0x2011));
                break;
            case '\r':
            case '\n':
                text_.append(QLatin1Char('\n'));  // a backslash before a line end is a paragraph end
                break;
            case '\t':
                text_.append(QLatin1Char('\t'));
                break;
            default:
                break;  // \- (optional hyphen), \: (index marks) and the like leave no text
        }
        return true;
    }

    bool controlWord(const QByteArray& word, std::optional<qint64> parameter) {
        Group& group = groups_.back();
        const bool atGroupStart = group.destinationPending;
        group.destinationPending = false;
        if (atGroupStart && skippedDestinations().contains(word)) {
            group.skip = true;
            return true;
        }
        if (word == "bin") {
            // Raw bytes follow; they are never text.
            const qint64 length = parameter.value_or(0);
            // Stepped over by length, in skipped groups too, since the raw bytes may hold braces
            // and backslashes that would upset the group stack.
            if (length < 0 || length > data_.size() - position_) return false;
            position_ += length;
            return true;
        }
        if (word == "ansicpg" && parameter) {
            // Bytes gathered so far belong to the old code page. The new one holds until another
            // word changes it: closing a group does not restore it.
            flushBytes();
            codePage_ = int(*parameter);
            return true;
        }
        if (word == "mac" || word == "pc" || word == "pca" || word == "ansi") {
            flushBytes();
            codePage_ = word == "mac" ? 10000 : word == "pc" ? 437 : word == "pca" ? 850 : 1252;
            return true;
        }
        if (word == "uc") {
            group.fallbackLength = int(std::clamp<qint64>(parameter.value_or(1), 0, 16));
            return true;
        }
        if (word == "u" && parameter) {
            if (skipping()) return true;
            flushBytes();
            qint64 value = *parameter;
            if (value < 0) value += 65536;
            if (value >= 0 && value <= 0xFFFF) text_.append(QChar(char16_t(value)));
            skipFallback_ = group.fallbackLength;
            return true;
        }
        // A control word, known or not, uses up one fallback character.
        if (consumedAsFallback() || skipping()) return true;
        const auto found = characterWords().constFind(word);
        // Words not in the table leave no text and do not flush, so formatting between the two
        // bytes of a character does not split it.
        if (found != characterWords().constEnd()) {
            flushBytes();
            text_.append(found.value());
        }
        return true;
    }

    const QByteArray& data_;
    qsizetype position_ = 0;
    std::vector<Group> groups_;
    int codePage_ = 1252;
    int skipFallback_ = 0;
    QByteArray bytes_;  // code-page bytes waiting to be decoded together (a character may take two)
    std::map<int, QStringDecoder> decoders_;
    DocumentTextCollector& text_;
};

}  // namespace

bool RtfText::read(const QByteArray& rtf, DocumentTextCollector& text) {
    return RtfReader(rtf, text).read();
}

// None means malformed input; the text gathered before the failure goes with the local collector.
std::optional<QString> RtfText::read(const QByteArray& rtf) {
    DocumentTextCollector text(std::numeric_limits<qint64>::max() / 32);
    if (!read(rtf, text)) return std::nullopt;
    return text.take();
}

}  // namespace quenmar
