#pragma once

// The text of another application's object over AT-SPI: its value, the selected text and range (in UTF-16
// units whatever the toolkit counts in), and replacing the selection.
//
// Internal to the AT-SPI backend: include only from platform/linux.

#include "platform/linux/AtspiCall.h"

namespace quenmar::platform::atspi {

// "AXValue", "AXSelectedText" or "AXSelectedTextRange" of an object. A code-point toolkit's selected range
// deep inside a long text is not told (kAXErrorNoValue): counting it in UTF-16 units means reading all the
// text before it.
AXResult textAttribute(AtspiAccessible* a, const QString& attribute);

// The selection with up to `before` and `after` UTF-16 units around it, read as one window of the text
// (AXElement::copySelectionContext); its range in UTF-16 units only where counting it does not mean reading
// the whole text before it.
AXError selectionContext(AtspiAccessible* a, std::int64_t before, std::int64_t after,
                         AXSelectionContext& out);

// Replaces the selection: delete it, insert the text where it began (with the length in the unit the
// toolkit expects), then read back what stands between the person's text before and after the selection.
// A toolkit may take less than it was given (a length limit, a character it refuses) or nothing at all: what
// took the selection's place is then taken out and the original put back, with the selection made again,
// and the call fails with the toolkit's refusal (kAXErrorFailure when it gave none); but when the text
// changed length all the same (the toolkit put the insertion elsewhere), with kAXErrorWriteElsewhere. When
// that place cannot be proven, the text is left as it is and the call fails with kAXErrorWriteUnconfirmed,
// or with kAXErrorWriteUnread when the text could not be read back at all.
AXError replaceSelectedText(AtspiAccessible* a, const QString& replacement);

}  // namespace quenmar::platform::atspi
