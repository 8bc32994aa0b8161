// The bundle-identifier tables of other makers' applications and the two decisions made over them.

#include "selection/ShortcutSelectionPolicy.h"
#include "selection/WebContentCompatibility.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

using namespace quenmar;
using platform::AXTextRange;

namespace {

std::optional<QString> id(const char* text) {
    if (!text) return std::nullopt;
    return QString::fromUtf8(text);
}

TEST(BundleTables, ClipboardRouteForBrowsersAndCodeEditors) {
    const struct {
        const char* bundle;
        bool clipboard;
    } cases[] = {
        {"com.apple.Safari", true},
        {"com.apple.SafariTechnologyPreview", true},
        {"com.google.Chrome", true},
        {"com.google.Chrome.canary", true},
        {"com.microsoft.edgemac", true},
        {"com.brave.Browser", true},
        {"com.operasoftware.Opera", true},
        {"org.mozilla.firefox", true},
        {"org.mozilla.firefoxdeveloperedition", true},
        {"company.thebrowser.Browser", true},
        {"com.microsoft.VSCode", true},
        {"com.microsoft.VSCodeInsiders", true},
        {"com.visualstudio.code.oss", true},
        {"com.vscodium", true},
        // Prefixes compare case-sensitively and from the start.
        {"com.apple.safari", false},
        {"org.mozilla.thunderbird", false},
        {"xcom.google.Chrome", false},
        {"com.microsoft.edge", false},
        {"com.apple.Terminal", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebContentCompatibility::requiresClipboard(id(c.bundle)), c.clipboard)
            << (c.bundle ? c.bundle : "(none)");
    }
}

TEST(BundleTables, GenuineTextSelectionUnderTheHotKey) {
    const std::optional<AXTextRange> none;
    const struct {
        const char* bundle;
        const char* text;
        std::optional<AXTextRange> range;
        bool genuine;
    } cases[] = {
        {"com.example.Editor", "text", none, true},
        {nullptr, "text", none, true},
        {nullptr, "", AXTextRange{0, 4}, false},
        {"com.apple.finder", "report.txt", AXTextRange{0, 6}, false},
        {"com.cocoatech.PathFinder", "x", AXTextRange{0, 1}, false},
        {"com.binarynights.ForkLift", "x", AXTextRange{0, 1}, false},
        {"com.apple.Terminal", "make", AXTextRange{3, 4}, true},
        {"com.apple.Terminal", "make", AXTextRange{3, 0}, false},
        {"com.apple.Terminal", "make", none, false},
        {"com.googlecode.iterm2", "x", none, false},
        {"dev.warp.Warp-Stable", "x", none, false},
        {"com.mitchellh.ghostty", "x", none, false},
        {"com.github.wez.wezterm", "x", none, false},
        {"org.alacritty", "x", none, false},
        {"net.kovidgoyal.kitty", "x", none, false},
        {"net.kovidgoyal.kitty", "x", AXTextRange{0, 1}, true},
        {"com.apple.terminal", "x", none, true},  // another identifier: prefixes are case-sensitive
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            ShortcutSelectionPolicy::isGenuineTextSelection(id(c.bundle), QString::fromUtf8(c.text), c.range),
            c.genuine)
            << (c.bundle ? c.bundle : "(none)") << " " << c.text;
    }
}

}  // namespace
