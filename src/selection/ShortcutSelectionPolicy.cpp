#include "selection/ShortcutSelectionPolicy.h"

namespace quenmar {

const QStringList ShortcutSelectionPolicy::nonTextApplicationPrefixes = {
    QStringLiteral("com.apple.finder"),
    QStringLiteral("com.cocoatech.PathFinder"),
    QStringLiteral("com.binarynights.ForkLift"),
};

const QStringList ShortcutSelectionPolicy::terminalApplicationPrefixes = {
    QStringLiteral("com.apple.Terminal"),     QStringLiteral("com.googlecode.iterm2"),
    QStringLiteral("dev.warp.Warp"),          QStringLiteral("com.mitchellh.ghostty"),
    QStringLiteral("com.github.wez.wezterm"), QStringLiteral("org.alacritty"),
    QStringLiteral("net.kovidgoyal.kitty"),
};

bool matchesBundlePrefix(const std::optional<QString>& bundleIdentifier, const QStringList& prefixes) {
    if (!bundleIdentifier) return false;
    for (const QString& prefix : prefixes) {
        if (bundleIdentifier->startsWith(prefix, Qt::CaseSensitive)) return true;
    }
    return false;
}

bool ShortcutSelectionPolicy::isGenuineTextSelection(
    const std::optional<QString>& bundleIdentifier, const QString& selectedText,
    const std::optional<platform::AXTextRange>& selectedRange) {
    if (selectedText.isEmpty()) return false;
    if (!bundleIdentifier) return true;
    if (matchesBundlePrefix(bundleIdentifier, nonTextApplicationPrefixes)) return false;
    if (matchesBundlePrefix(bundleIdentifier, terminalApplicationPrefixes)) {
        return selectedRange && selectedRange->length > 0;
    }
    return true;
}

}  // namespace quenmar
