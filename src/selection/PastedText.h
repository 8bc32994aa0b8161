#pragma once

// Whether a paste reached the document, told by the program's text right around the selection: the person's
// own text just before and just after it, read before the paste, must stand on either side of the
// replacement afterwards, and the selection must be gone from there. Only these small windows are read and
// compared, so that a long document costs no more than a short one, and changes elsewhere in it do not count
// against the paste. Texts compare as Unicode text (canonically equivalent sequences are equal) and whatever
// line-break form the program stores (CR LF, CR or LF).

#include "platform/Accessibility.h"

#include <QString>

#include <optional>

namespace quenmar {

// The person's text right before and right after the selection, and the selection itself, in comparable
// form. A selection at an end of the text has an empty anchor there, and that end is the anchor: a
// replacement that is a part of the selection would otherwise be found in the unchanged text.
struct PasteAnchors {
    QString before;
    QString after;
    QString selected;
    bool beforeAtStart = false;  // the selection began the text (`before` is empty)
    bool afterAtEnd = false;     // the selection ended the text (`after` is empty)
    friend bool operator==(const PasteAnchors&, const PasteAnchors&) = default;
};

// How much text on either side of the selection anchors the check, and how far the program's text may move
// while the paste is looked for (it may change elsewhere meanwhile, or report its offsets a few units off).
inline constexpr qsizetype kPasteAnchorLength = 32;
inline constexpr qsizetype kPasteMovedBy = 96;

// A read of the text around the program's selection, with the most it asked for on either side: a side that
// came back shorter reached that end of the text.
struct TextAround {
    platform::AXSelectionContext around;
    qsizetype beforeLimit = 0;
    qsizetype afterLimit = 0;
};

// The anchors of `selected` in the text around the program's selection: where the program says the selection
// is, else at the nearest place that holds it (a program may report its offsets shifted). Nothing when the
// text shown there does not hold `selected`.
std::optional<PasteAnchors> pasteAnchors(const TextAround& read, const QString& selected);

// Whether the text around the program's caret (or selection) after a paste holds `replacement` right between
// the anchors, where the selection no longer stands, and nearer the program's selection than any place the
// selection still stands between them (a like block nearby may hold the same rewrite). Where both could be
// read there (a replacement that extends the selection), the paste must have been taken by the program and
// the text must differ from `before`, the read made before the paste.
bool holdsPastedReplacement(const TextAround& after, const PasteAnchors& anchors, const QString& replacement,
                            bool takenByTarget = false, const platform::AXSelectionContext& before = {});

// Whether the replacement arrived in the text read around the program's caret after a paste, wherever it
// stands there: it shows more often than in `before`, the same read made before the paste.
bool holdsReplacementElsewhere(const TextAround& after, const TextAround& before, const QString& replacement);

}  // namespace quenmar
