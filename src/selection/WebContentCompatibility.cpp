/*
 * Decides whether an application's selection must be read through the clipboard. A browser or code
 * editor family settles it at once; for other families the identifier is tried against both prefix
 * lists, through the same matcher as the hot key's policy.
 */
#include "selection/WebContentCompatibility.h"

#include "selection/ShortcutSelectionPolicy.h"

namespace quenmar {

const QStringList WebContentCompatibility::browserBundleIdentifierPrefixes = {
    QStringLiteral("com.apple.Safari"),           QStringLiteral("com.google.Chrome"),
    QStringLiteral("com.microsoft.edgemac"),      QStringLiteral("com.brave.Browser"),
    QStringLiteral("com.operasoftware.Opera"),    QStringLiteral("org.mozilla.firefox"),
    QStringLiteral("company.thebrowser.Browser"),
};

const QStringList WebContentCompatibility::rollingAccessibilityBufferPrefixes = {
    QStringLiteral("com.microsoft.VSCode"),
    QStringLiteral("com.visualstudio.code.oss"),
    QStringLiteral("com.vscodium"),
};

bool WebContentCompatibility::requiresClipboard(
    const std::optional<platform::RunningApplication>& application) {
    // An unknown application does not require the clipboard, and neither does one of another
    // family without a bundle identifier, since the matcher finds nothing there.
    if (!application) return false;
    if (application->family == platform::ApplicationFamily::browser ||
        application->family == platform::ApplicationFamily::codeEditor)
        return true;
    return matchesBundlePrefix(application->bundleIdentifier, browserBundleIdentifierPrefixes) ||
           matchesBundlePrefix(application->bundleIdentifier, rollingAccessibilityBufferPrefixes);
}

}  // namespace quenmar
