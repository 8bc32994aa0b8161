#include "selection/PastedText.h"

#include <algorithm>
#include <optional>

namespace quenmar {
namespace {

// Only small windows come here: normalising a whole long text is slow (and superlinear on some texts).
QString comparable(const QString& text) {
    QString result = text.normalized(QString::NormalizationForm_C);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

qsizetype distance(qsizetype a, qsizetype b) {
    return a > b ? a - b : b - a;
}

// One read as a comparable window, and whether it reaches the ends of the text.
struct Window {
    QString text;
    qsizetype selectionStart = 0;
    qsizetype selectionEnd = 0;  // the caret, where nothing is selected
    bool atStart = false;
    bool atEnd = false;
};

Window windowOf(const TextAround& read) {
    const QString before = comparable(read.around.before);
    const QString selected = comparable(read.around.selected);
    return {before + selected + comparable(read.around.after), before.size(), before.size() + selected.size(),
            read.around.before.size() < read.beforeLimit, read.around.after.size() < read.afterLimit};
}

// How far the `length` characters at `from` stand from the program's selection (or caret): none when they
// touch it.
qsizetype farFromSelection(const Window& w, qsizetype from, qsizetype length) {
    if (from + length < w.selectionStart) return w.selectionStart - (from + length);
    if (from > w.selectionEnd) return from - w.selectionEnd;
    return 0;
}

// Whether `before` + `middle` + `after` stands at `at` in the window, with the ends of the text where the
// anchors reach them.
bool standsAt(const Window& w, qsizetype at, const PasteAnchors& anchors, const QString& middle) {
    const QString needle = anchors.before + middle + anchors.after;
    if (w.text.mid(at, needle.size()) != needle) return false;
    if (anchors.beforeAtStart && !(w.atStart && at == 0)) return false;
    if (anchors.afterAtEnd && !(w.atEnd && at + needle.size() == w.text.size())) return false;
    return true;
}

qsizetype occurrences(const QString& text, const QString& part) {
    qsizetype count = 0;
    for (qsizetype i = text.indexOf(part); i >= 0; i = text.indexOf(part, i + part.size())) ++count;
    return count;
}

}  // namespace

std::optional<PasteAnchors> pasteAnchors(const TextAround& read, const QString& selected) {
    const QString s = comparable(selected);
    if (s.isEmpty()) return std::nullopt;
    const Window w = windowOf(read);
    qsizetype found = -1;
    for (qsizetype i = w.text.indexOf(s); i >= 0; i = w.text.indexOf(s, i + 1)) {
        if (found < 0 || distance(i, w.selectionStart) < distance(found, w.selectionStart)) found = i;
    }
    if (found < 0) return std::nullopt;
    const qsizetype from = std::max<qsizetype>(0, found - kPasteAnchorLength);
    const qsizetype end = found + s.size();
    const qsizetype to = std::min<qsizetype>(w.text.size(), end + kPasteAnchorLength);
    // Only an empty anchor takes the end of the text as its anchor: a longer one holds the person's own text,
    // and the text beyond it may grow (a live document).
    return PasteAnchors{w.text.mid(from, found - from), w.text.mid(end, to - end), s, w.atStart && found == 0,
                        w.atEnd && end == w.text.size()};
}

bool holdsPastedReplacement(const TextAround& after, const PasteAnchors& anchors, const QString& replacement,
                            bool takenByTarget, const platform::AXSelectionContext& before) {
    const Window w = windowOf(after);
    const QString r = comparable(replacement);
    // Nothing to change: the text asked for is there whether or not the paste arrived.
    const bool unchanging = r == anchors.selected;
    // Where the selection still stands with the person's text around it, nearest the program's selection: a
    // rewrite found further off is a like block nearby (already rewritten the same way), not this paste.
    const qsizetype beforeLength = anchors.before.size();
    const QString selectionNeedle = anchors.before + anchors.selected + anchors.after;
    std::optional<qsizetype> selectionFar;
    for (qsizetype j = w.text.indexOf(selectionNeedle); j >= 0; j = w.text.indexOf(selectionNeedle, j + 1)) {
        if (!standsAt(w, j, anchors, anchors.selected)) continue;
        const qsizetype far = farFromSelection(w, j + beforeLength, anchors.selected.size());
        if (!selectionFar || far < *selectionFar) selectionFar = far;
    }
    const QString needle = anchors.before + r + anchors.after;
    for (qsizetype i = w.text.indexOf(needle); i >= 0; i = w.text.indexOf(needle, i + 1)) {
        if (!standsAt(w, i, anchors, r)) continue;
        if (unchanging) return true;
        if (!standsAt(w, i, anchors, anchors.selected)) {
            if (!selectionFar || farFromSelection(w, i + beforeLength, r.size()) < *selectionFar) return true;
            continue;
        }
        // The selection may still stand there untouched: only a paste the program took, which changed its
        // text, tells the two apart.
        const QString earlier = comparable(before.before + before.selected + before.after);
        if (takenByTarget && !earlier.isEmpty() && !w.text.contains(earlier)) return true;
    }
    return false;
}

bool holdsReplacementElsewhere(const TextAround& after, const TextAround& before,
                               const QString& replacement) {
    const QString r = comparable(replacement);
    if (r.isEmpty()) return false;
    return occurrences(windowOf(after).text, r) > occurrences(windowOf(before).text, r);
}

}  // namespace quenmar
