#pragma once

// Which applications the hot key treats specially: file managers have no text selection worth reading, and
// terminals report selected text without a real selection unless a range proves it. An application is known
// by its family (the desktop's own knowledge of its programs) and by bundle-identifier prefixes of other
// makers' applications.

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

namespace ShortcutSelectionPolicy {
// Bundle-identifier prefixes (case-sensitive) of other makers' applications, used exactly as listed.
extern const QStringList nonTextApplicationPrefixes;
extern const QStringList terminalApplicationPrefixes;

bool isFileManager(const std::optional<platform::RunningApplication>& application);
bool isTerminal(const std::optional<platform::RunningApplication>& application);

bool isGenuineTextSelection(const std::optional<platform::RunningApplication>& application,
                            const QString& selectedText,
                            const std::optional<platform::AXTextRange>& selectedRange);
}  // namespace ShortcutSelectionPolicy

// Whether a bundle identifier begins with one of the prefixes.
bool matchesBundlePrefix(const std::optional<QString>& bundleIdentifier, const QStringList& prefixes);

}  // namespace quenmar
