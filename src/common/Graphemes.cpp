/*
 * Counts and cuts text by walking Qt's grapheme boundaries from the start, so neither function
 * splits a cluster.
 */
#include "common/Graphemes.h"

#include <QTextBoundaryFinder>

namespace quenmar {

std::int64_t characterCount(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at position 0, which is not counted: "e" plus a combining accent gives one
    // boundary, at 2.
    std::int64_t count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString leadingCharacters(const QString& text, std::int64_t count) {
    if (count <= 0 || text.isEmpty()) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (std::int64_t taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) break;
        end = next;
    }
    return text.left(end);
}

}  // namespace quenmar
