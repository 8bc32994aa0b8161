#pragma once

// Whether a paste reached the document: the text of the element that had the selection, read before and
// after the paste, differs exactly by the replacement standing where one occurrence of the selected text
// stood. Texts compare as Unicode text (canonically equivalent sequences are equal) and whatever line-break
// form the application stores (CR LF, CR or LF).

#include <QString>

namespace quenmar {

// Whether `before` holds `selected` at all, so that a paste over it can be told from its text.
bool canTellPasteFrom(const QString& before, const QString& selected);

bool holdsPastedReplacement(const QString& before, const QString& after, const QString& selected,
                            const QString& replacement);

}  // namespace quenmar
