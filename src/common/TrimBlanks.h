#pragma once

// Trimming that keeps line ends: `trimSpacesAndTabs` drops only spaces and tabs, `trimSpaceSeparators`
// also the other Unicode space separators (no-break space, the em and thin spaces, ideographic space).

#include <QString>

namespace quenmar {

namespace detail {

template <typename Blank>
QString trimWhere(const QString& text, Blank blank) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

}  // namespace detail

inline QString trimSpacesAndTabs(const QString& text) {
    return detail::trimWhere(text, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

// A tab or a character of Unicode's space-separator category (every one lies in the basic plane).
inline bool isSpaceSeparatorOrTab(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

inline QString trimSpaceSeparators(const QString& text) {
    return detail::trimWhere(text, isSpaceSeparatorOrTab);
}

}  // namespace quenmar
