/*
 * Converts text offsets between code points and UTF-16 units by walking the text from its start,
 * taking a high surrogate followed by a low one as one code point and a lone surrogate as one too.
 * The length helpers choose the measure by the toolkit's unit. The remaining functions check a
 * selection's range and compare texts after reducing their line breaks to line feeds.
 */
#include "platform/linux/TextOffsets.h"

#include <utility>

namespace quenmar::platform {

TextUnit textUnitForToolkit(QStringView toolkitName) {
    return toolkitName.compare(u"Qt", Qt::CaseInsensitive) == 0 ? TextUnit::utf16 : TextUnit::codePoint;
}

std::int64_t utf16OffsetFromCodePoints(QStringView text, std::int64_t codePoints) {
    // Zero and negative offsets come back unchanged, so a marker such as -1 survives the
    // conversion.
    if (codePoints <= 0) return codePoints;
    std::int64_t units = 0;
    std::int64_t counted = 0;
    const auto size = static_cast<std::int64_t>(text.size());
    while (counted < codePoints && units < size) {
        const bool pair =
            units + 1 < size && text[units].isHighSurrogate() && text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
        ++counted;
    }
    // For a surrogate pair followed by "a", offset 3 walks 3 units but counts only 2 code points;
    // the missing one is added, giving 4.
    return units + (codePoints - counted);
}

std::int64_t codePointsFromUtf16Offset(QStringView text, std::int64_t utf16Units) {
    if (utf16Units <= 0) return utf16Units;
    std::int64_t units = 0;
    std::int64_t counted = 0;
    const auto size = static_cast<std::int64_t>(text.size());
    while (units < utf16Units && units < size) {
        const bool pair =
            units + 1 < size && text[units].isHighSurrogate() && text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
        ++counted;
    }
    // An offset inside a pair leaves `units` one past it, and the difference of -1 must not be
    // added: offset 1 in a lone pair gives 1, not 0.
    return counted + (utf16Units - units > 0 ? utf16Units - units : 0);
}

std::int64_t offsetLength(QStringView text, TextUnit unit) {
    if (unit == TextUnit::utf16) return text.size();
    return codePointsFromUtf16Offset(text, text.size());
}

std::int64_t insertionLength(const QString& text, TextUnit unit) {
    if (unit == TextUnit::utf16) return text.size();
    return text.toUtf8().size();
}

std::optional<ToolkitRange> usableSelection(std::int64_t start, std::int64_t end,
                                            std::int64_t characterCount) {
    // Once the ends are in order, checking the lower one against 0 and the upper one against the
    // count covers both.
    if (start > end) std::swap(start, end);
    if (start < 0 || end > characterCount) return std::nullopt;
    return ToolkitRange{start, end};
}

namespace {

QString withPlainLineBreaks(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            // Skips the LF of a pair so that CR LF yields one line feed, not two.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            out += QLatin1Char('\n');
        } else if (c == QChar(0x2028) || c == QChar(0x2029)) {
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool sameTextAsWritten(QStringView stored, QStringView written) {
    return stored == written || withPlainLineBreaks(stored) == withPlainLineBreaks(written);
}

}  // namespace quenmar::platform
