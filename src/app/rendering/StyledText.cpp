/*
 * Holds text as a list of styled runs beside a character count, and measures such text. An edit of
 * a range cuts the runs at its edges, changes the runs or pieces inside and ends with a merging
 * pass. Cutting and visiting leave the list unmerged, so their callers must normalize before they
 * return. The count changes only where characters are added or removed. Measuring adds up the
 * widths of the runs and remembers each by font and text.
 */
#include "app/rendering/StyledText.h"

#include "app/ui/Fonts.h"
#include "app/ui/TextMeasurer.h"

#include <algorithm>

namespace quenmar {

StyledText::StyledText(const QString& text, const TextStyle& style) {
    append(text, style);
}

QString StyledText::string() const {
    QString text;
    text.reserve(length_);
    for (const Run& run : runs_) text += run.text;
    return text;
}

namespace {

// Appends a run, merged into the last one when their styles are equal; answers the length added.
template <typename Style>
qsizetype appendRun(std::vector<StyledText::Run>& runs, const QString& text, Style&& style) {
    // Empty text must not become a run, and the length added is then 0.
    if (text.isEmpty()) return 0;
    if (!runs.empty() && runs.back().style == style)
        runs.back().text += text;
    else
        runs.push_back({text, std::forward<Style>(style)});
    return text.size();
}

}  // namespace

void StyledText::append(const QString& text, const TextStyle& style) {
    length_ += appendRun(runs_, text, style);
}

// The style is moved only when a new run is made; a merge leaves it untouched.
void StyledText::append(const QString& text, TextStyle&& style) {
    length_ += appendRun(runs_, text, std::move(style));
}

void StyledText::append(const StyledText& other) {
    // Going through append lets the first run of `other` merge with the last one here.
    for (const Run& run : other.runs_) append(run.text, run.style);
}

// The reference can point into the run list, so it must not be kept across a change of the text.
const TextStyle& StyledText::styleAt(qsizetype position) const {
    // Outside the text (or in an empty one) there is no run to read: the default style, not a stray read.
    static const TextStyle outside;
    if (position < 0 || position >= length_) return outside;
    qsizetype start = 0;
    for (const Run& run : runs_) {
        if (position < start + run.text.size()) return run.style;
        start += run.text.size();
    }
    return outside;
}

StyledText StyledText::mid(qsizetype start, qsizetype count) const {
    StyledText copy;
    const qsizetype end = std::min(length_, start + count);
    qsizetype runStart = 0;
    for (const Run& run : runs_) {
        const qsizetype runEnd = runStart + run.text.size();
        // Clips the range to this run. With runs "abc" and "def", mid(2, 3) ends at 5 and takes
        // "c" from the first and "de" from the second.
        const qsizetype from = std::max(start, runStart);
        const qsizetype to = std::min(end, runEnd);
        if (from < to) copy.append(run.text.mid(from - runStart, to - from), run.style);
        runStart = runEnd;
        if (runStart >= end) break;
    }
    return copy;
}

// Splitting "abcdef" at 2 leaves "ab" and "cdef" and answers 1. Both halves have the same style,
// which breaks the rule for neighbours until normalize runs.
std::size_t StyledText::splitAt(qsizetype position) {
    qsizetype start = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const qsizetype size = runs_[i].text.size();
        if (position == start) return i;
        if (position < start + size) {
            Run tail{runs_[i].text.mid(position - start), runs_[i].style};
            runs_[i].text.truncate(position - start);
            runs_.insert(runs_.begin() + std::ptrdiff_t(i) + 1, std::move(tail));
            return i + 1;
        }
        start += size;
    }
    // A position at the end of the text gives the index past the last run, where an insertion
    // appends.
    return runs_.size();
}

// Drops emptied runs and joins neighbours whose styles are equal. Comparing with the last kept run
// also joins two runs that only meet once an empty one between them is gone. The length is not
// touched, so callers adjust it themselves.
void StyledText::normalize() {
    std::vector<Run> merged;
    merged.reserve(runs_.size());
    for (Run& run : runs_) {
        if (run.text.isEmpty()) continue;
        if (!merged.empty() && merged.back().style == run.style)
            merged.back().text += run.text;
        else
            merged.push_back(std::move(run));
    }
    runs_ = std::move(merged);
}

qsizetype StyledText::forRange(qsizetype start, qsizetype count, const std::function<void(Run&)>& visit) {
    // The start is clamped before the end is worked out, so the count runs from the clamped start,
    // and a negative count gives an empty range.
    start = std::clamp<qsizetype>(start, 0, length_);
    const qsizetype end = std::clamp<qsizetype>(start + count, start, length_);
    if (start == end) return 0;
    // After both cuts each run lies wholly inside or outside the range, so the loop need only test
    // where a run starts.
    splitAt(end);
    splitAt(start);
    qsizetype position = 0;
    for (Run& run : runs_) {
        // The size is read before the visit because remove empties the run there, and the position
        // must still advance by the old length.
        const qsizetype size = run.text.size();
        if (position >= start && position < end) visit(run);
        position += size;
    }
    return end - start;
}

void StyledText::edit(qsizetype start, qsizetype count, const std::function<void(TextStyle&)>& change) {
    forRange(start, count, [&](Run& run) { change(run.style); });
    normalize();
}

void StyledText::edit(const QList<std::pair<qsizetype, qsizetype>>& ranges,
                      const std::function<void(TextStyle&)>& change) {
    std::vector<Run> edited;
    // A range can add at most two cuts, one at each edge.
    edited.reserve(runs_.size() + 2 * std::size_t(ranges.size()));
    auto range = ranges.cbegin();
    qsizetype position = 0;
    for (Run& run : runs_) {
        const qsizetype runEnd = position + run.text.size();
        qsizetype at = position;
        // Each pass takes the longest piece that is wholly inside or outside a range. A run
        // "abcdef" with ranges (1, 2) and (4, 1) becomes "a", "bc", "d", "e", "f", with "bc" and
        // "e" changed. Ranges that end at or before `at` are passed over first, so `stop` lies
        // beyond `at` and the loop advances.
        while (at < runEnd) {
            while (range != ranges.cend() && range->first + range->second <= at) ++range;
            const bool inside = range != ranges.cend() && range->first <= at;
            const qsizetype stop = range == ranges.cend() ? runEnd
                                   : inside               ? std::min(runEnd, range->first + range->second)
                                                          : std::min(runEnd, range->first);
            Run piece{stop - at == run.text.size() ? run.text : run.text.mid(at - position, stop - at),
                      run.style};
            if (inside) change(piece.style);
            edited.push_back(std::move(piece));
            at = stop;
        }
        position = runEnd;
    }
    runs_ = std::move(edited);
    normalize();
}

void StyledText::remove(qsizetype start, qsizetype count) {
    // Clearing the texts leaves empty runs behind, which normalize then drops.
    length_ -= forRange(start, count, [](Run& run) { run.text.clear(); });
    normalize();
}

void StyledText::insert(qsizetype position, const QString& text, const TextStyle& style) {
    if (text.isEmpty()) return;
    position = std::clamp<qsizetype>(position, 0, length_);
    const std::size_t at = splitAt(position);
    runs_.insert(runs_.begin() + std::ptrdiff_t(at), Run{text, style});
    length_ += text.size();
    normalize();
}

void StyledText::forEachRun(
    const std::function<void(qsizetype start, const QString& text, TextStyle& style)>& visit) {
    // The visitor may change styles but must not add to or cut this text, which could move the
    // runs under the loop. Merging waits until the loop is over for the same reason.
    qsizetype start = 0;
    for (Run& run : runs_) {
        visit(start, run.text, run.style);
        start += run.text.size();
    }
    normalize();
}

double StyledMeasure::width(const StyledText& text) {
    double width = 0;
    for (const StyledText::Run& run : text.runs()) {
        const std::size_t font = fontIndex(run.style.font.value_or(StyledFont::system(13)));
        // Only font and text make up the key, so runs that differ in colour or underline share one
        // width.
        const std::pair<std::size_t, QString> key{font, run.text};
        auto known = widths_.constFind(key);
        if (known == widths_.constEnd())
            known = widths_.insert(key, measurer_.lineWidth(run.text, fonts_[font].second));
        width += *known;
    }
    return width;
}

// The index is part of the keys in widths_, so entries of fonts_ must not be removed or reordered.
std::size_t StyledMeasure::fontIndex(const StyledFont& font) {
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].first == font) return i;
    fonts_.emplace_back(font, qtFont(font));
    return fonts_.size() - 1;
}

QFont qtFont(const StyledFont& font) {
    const QFont::Weight weight = font.weight == FontWeight::semibold ? QFont::DemiBold
                                 : font.weight == FontWeight::medium ? QFont::Medium
                                                                     : QFont::Normal;
    QFont qt = font.family == FontFamily::monospaced ? ui::monospacedFont(font.size, weight)
                                                     : ui::systemFont(font.size, weight);
    // The font is requested by size and weight only, so italic is set afterwards.
    qt.setItalic(font.italic);
    return qt;
}

}  // namespace quenmar
