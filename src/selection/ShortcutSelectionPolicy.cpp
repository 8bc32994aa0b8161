/*
 * Decides whether text reported by an application counts as a real selection. The application is
 * classed by family or identifier prefix, and the class sets the proof needed: file managers are
 * refused outright, terminals must bring a range, and others, an unknown application included,
 * need only non-empty text.
 */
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
        // A plain prefix test with no boundary after it: "org.alacritty" also matches
        // "org.alacritty.beta". A missing identifier has already matched nothing.
        if (bundleIdentifier->startsWith(prefix, Qt::CaseSensitive)) return true;
    }
    return false;
}

bool ShortcutSelectionPolicy::isFileManager(const std::optional<platform::RunningApplication>& application) {
    return application && (application->family == platform::ApplicationFamily::fileManager ||
                           matchesBundlePrefix(application->bundleIdentifier, nonTextApplicationPrefixes));
}

bool ShortcutSelectionPolicy::isTerminal(const std::optional<platform::RunningApplication>& application) {
    return application && (platform::isTerminal(application->family) ||
                           matchesBundlePrefix(application->bundleIdentifier, terminalApplicationPrefixes));
}

bool ShortcutSelectionPolicy::isGenuineTextSelection(
    const std::optional<platform::RunningApplication>& application, const QString& selectedText,
    const std::optional<platform::AXTextRange>& selectedRange) {
    if (selectedText.isEmpty()) return false;
    if (isFileManager(application)) return false;
    // A terminal that reports "ls" with no range, or with a range of length 0, is refused; with
    // length 2 it is accepted.
    if (isTerminal(application)) return selectedRange && selectedRange->length > 0;
    return true;
}

}  // namespace quenmar
