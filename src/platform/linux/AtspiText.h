#pragma once

// The text of another application's object over AT-SPI: its value, the selected text and range (in UTF-16
// units whatever the toolkit counts in), and replacing the selection.
//
// Internal to the AT-SPI backend: include only from platform/linux.

#include "platform/linux/AtspiCall.h"

namespace quenmar::platform::atspi {

// "AXValue", "AXSelectedText" or "AXSelectedTextRange" of an object.
AXResult textAttribute(AtspiAccessible* a, const QString& attribute);

// Replaces the selection: delete it, insert the text where it began (with the length in the unit the
// toolkit expects), then read back what is there now. A toolkit may take less than it was given (a length
// limit, a character it refuses): the original text is then put back, so that a failure leaves the
// document as it was.
AXError replaceSelectedText(AtspiAccessible* a, const QString& replacement);

}  // namespace quenmar::platform::atspi
