/*
 * Finds a span in a window of text by comparing what stands on either side of it with two anchors.
 * When the content is known, findWritten searches for it joined to its anchors; when it is not,
 * findBetweenAnchors tries each start and looks for an end. Both keep the candidate whose start is
 * nearest the expected offset, and the first one found on a tie.
 */
#include "platform/linux/TextAnchors.h"

#include <QList>

#include <cstdlib>

namespace quenmar::platform {
namespace {

// The forms a program may store written text in: as written, or with its line breaks as line feeds.
QList<QString> storedForms(QStringView written) {
    QList<QString> forms{written.toString()};
    QString plain = written.toString();
    // Pairs must go before lone CRs, or "a\r\nb" would become "a\n\nb" instead of "a\nb".
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (plain != forms.first()) forms << plain;
    return forms;
}

// Whether `before` ends right at `at` (and, when it reaches the start of the text, begins the window).
bool beforeEndsAt(QStringView window, bool windowAtStart, qsizetype at, const TextAnchors& anchors) {
    // Negative when there is too little text before `at` to hold the anchor. An empty `before`
    // fits at any position, unless beforeAtStart limits it to offset 0 of a window that begins the
    // text.
    const qsizetype from = at - anchors.before.size();
    if (from < 0 || window.mid(from, anchors.before.size()) != QStringView(anchors.before)) return false;
    return !anchors.beforeAtStart || (windowAtStart && from == 0);
}

bool afterBeginsAt(QStringView window, qsizetype at, const TextAnchors& anchors) {
    if (at + anchors.after.size() > window.size()) return false;
    return window.mid(at, anchors.after.size()) == QStringView(anchors.after);
}

qsizetype distance(qsizetype a, qsizetype b) {
    return a > b ? a - b : b - a;
}

}  // namespace

std::optional<WindowSpan> findWritten(QStringView window, bool windowAtStart, qsizetype expected,
                                      const TextAnchors& anchors, QStringView written) {
    std::optional<WindowSpan> best;
    for (const QString& form : storedForms(written)) {
        const QString needle = anchors.before + form + anchors.after;
        // Moving on by one unit rather than by the needle's length also finds overlapping matches:
        // "aa" stands in "aaa" at 0 and at 1.
        for (qsizetype i = window.indexOf(needle); i >= 0; i = window.indexOf(needle, i + 1)) {
            const qsizetype start = i + anchors.before.size();
            // The needle has already matched `before`, so what this adds is the beforeAtStart
            // condition.
            if (!beforeEndsAt(window, windowAtStart, start, anchors)) continue;
            if (!best || distance(start, expected) < distance(best->start, expected))
                best = WindowSpan{start, form.size()};
        }
    }
    return best;
}

std::optional<WindowSpan> findBetweenAnchors(QStringView window, bool windowAtStart, qsizetype expected,
                                             const TextAnchors& anchors, qsizetype longest) {
    std::optional<WindowSpan> best;
    const auto consider = [&](qsizetype start, qsizetype end) {
        if (!best || distance(start, expected) < distance(best->start, expected))
            best = WindowSpan{start, end - start};
    };
    // The window's size is itself a valid start, for an empty span at the very end.
    for (qsizetype start = 0; start <= window.size(); ++start) {
        if (!beforeEndsAt(window, windowAtStart, start, anchors)) continue;
        if (anchors.after.isEmpty()) {
            // The selection ended the text: only an empty place, with nothing after it, is proven.
            if (anchors.afterAtEnd && start == window.size()) consider(start, start);
            continue;
        }
        // The first end that fits wins, so each start gives its shortest span: with anchors "a"
        // and "c", the window "abcbc" gives start 1, length 1, not length 3.
        for (qsizetype end = start; end <= window.size() && end - start <= longest; ++end) {
            if (afterBeginsAt(window, end, anchors)) {
                consider(start, end);
                break;
            }
        }
    }
    return best;
}

}  // namespace quenmar::platform
