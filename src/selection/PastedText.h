#pragma once

// Whether a paste reached the document, told by the program's text right around the selection: the person's
// own text just before and just after it, read before the paste, must stand on either side of the
// replacement afterwards. Only these small windows are read and compared, so that a long document costs no
// more than a short one, and changes elsewhere in it do not count against the paste. Texts compare as
// Unicode text (canonically equivalent sequences are equal) and whatever line-break form the program stores
// (CR LF, CR or LF).

#include "platform/Accessibility.h"

#include <QString>

#include <optional>

namespace quenmar {

// The person's text right before and right after the selection, in comparable form.
struct PasteAnchors {
    QString before;
    QString after;
    friend bool operator==(const PasteAnchors&, const PasteAnchors&) = default;
};

// How much text on either side of the selection anchors the check, and how far the program's text may move
// while the paste is looked for (it may change elsewhere meanwhile, or report its offsets a few units off).
inline constexpr qsizetype kPasteAnchorLength = 32;
inline constexpr qsizetype kPasteMovedBy = 96;

// The anchors of `selected` in the text around the program's selection: where the program says the selection
// is, else at the nearest place that holds it (a program may report its offsets shifted). Nothing when the
// text shown there does not hold `selected`.
std::optional<PasteAnchors> pasteAnchors(const platform::AXSelectionContext& around, const QString& selected);

// Whether the text around the program's caret (or selection) after a paste holds `replacement` right between
// the anchors.
bool holdsPastedReplacement(const platform::AXSelectionContext& around, const PasteAnchors& anchors,
                            const QString& replacement);

}  // namespace quenmar
