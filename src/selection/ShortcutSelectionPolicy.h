#pragma once

// Which applications the hot key treats specially: file managers have no text selection worth reading, and
// terminals report selected text without a real selection unless a range proves it.

#include "platform/Accessibility.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

namespace ShortcutSelectionPolicy {
// Bundle-identifier prefixes (case-sensitive) of other makers' applications, used exactly as listed.
extern const QStringList nonTextApplicationPrefixes;
extern const QStringList terminalApplicationPrefixes;

bool isGenuineTextSelection(const std::optional<QString>& bundleIdentifier, const QString& selectedText,
                            const std::optional<platform::AXTextRange>& selectedRange);
}  // namespace ShortcutSelectionPolicy

// Whether a bundle identifier begins with one of the prefixes.
bool matchesBundlePrefix(const std::optional<QString>& bundleIdentifier, const QStringList& prefixes);

}  // namespace quenmar
