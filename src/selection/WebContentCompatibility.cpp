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

bool WebContentCompatibility::requiresClipboard(const std::optional<QString>& bundleIdentifier) {
    if (!bundleIdentifier) return false;
    return matchesBundlePrefix(bundleIdentifier, browserBundleIdentifierPrefixes) ||
           matchesBundlePrefix(bundleIdentifier, rollingAccessibilityBufferPrefixes);
}

}  // namespace quenmar
