#pragma once

// Trimming that drops spaces and tabs only, where line ends and other white space must stay.

#include <QString>

namespace quenmar {

inline QString trimSpacesAndTabs(const QString& text) {
    const auto blank = [&](qsizetype i) {
        return text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t');
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(start)) ++start;
    while (end > start && blank(end - 1)) --end;
    return text.mid(start, end - start);
}

}  // namespace quenmar
