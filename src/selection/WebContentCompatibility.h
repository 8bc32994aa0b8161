#pragma once

// Applications whose accessibility text cannot be trusted for the selection (browsers, and code editors
// that expose only a rolling buffer of their text): they are read through the clipboard instead. Known by
// their family, or by bundle-identifier prefixes of other makers' applications.

#include "platform/Workspace.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar::WebContentCompatibility {

// Bundle-identifier prefixes (case-sensitive) of other makers' applications, used exactly as listed.
extern const QStringList browserBundleIdentifierPrefixes;
extern const QStringList rollingAccessibilityBufferPrefixes;

bool requiresClipboard(const std::optional<platform::RunningApplication>& application);

}  // namespace quenmar::WebContentCompatibility
