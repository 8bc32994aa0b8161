// The bundle-identifier tables of other makers' applications, the families the desktop knows its programs
// by, and the two decisions made over them.

#include "selection/ShortcutSelectionPolicy.h"
#include "selection/WebContentCompatibility.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

using namespace quenmar;
using platform::ApplicationFamily;
using platform::AXTextRange;
using platform::RunningApplication;

namespace {

// Builds the application a table row describes. The result is always engaged; rows that mean no
// application at all pass std::nullopt directly.
std::optional<RunningApplication> id(const char* bundle,
                                     ApplicationFamily family = ApplicationFamily::other) {
    // The number is the same for every row, so differing results can come only from the
    // identifier, the family or the other arguments.
    RunningApplication application{42, std::nullopt, std::nullopt, family};
    // A null bundle leaves the identifier absent, while "" sets an empty one. Both states have
    // rows of their own, so the check must stay: converting null would give a present but empty
    // identifier.
    if (bundle) application.bundleIdentifier = QString::fromUtf8(bundle);
    return application;
}

// Varies the family alone. The identifier is fixed at one that no table claims: with family other
// it expects no clipboard route, so a true result for browser or codeEditor must come from the
// family. Inside the body the parameter hides the function's name.
std::optional<RunningApplication> family(ApplicationFamily family) {
    return id("org.example.program", family);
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
    // An identifier that is only the start of a listed one does not match: com.microsoft.edge is
    // false beside com.microsoft.edgemac, while the longer com.google.Chrome.canary is true.
    for (const auto& c : cases) {
        EXPECT_EQ(WebContentCompatibility::requiresClipboard(id(c.bundle)), c.clipboard)
            << (c.bundle ? c.bundle : "(none)");
    }
    // No application gives the same answer as one with a missing or empty identifier.
    EXPECT_FALSE(WebContentCompatibility::requiresClipboard(std::nullopt));
    // Either source is enough by itself: the rows above match by identifier with family other,
    // these by family with an unlisted identifier.
    const struct {
        ApplicationFamily family;
        bool clipboard;
    } families[] = {
        {ApplicationFamily::browser, true},      {ApplicationFamily::codeEditor, true},
        {ApplicationFamily::terminal, false},    {ApplicationFamily::interruptingTerminal, false},
        {ApplicationFamily::fileManager, false}, {ApplicationFamily::emacs, false},
        {ApplicationFamily::other, false},
    };
    for (const auto& c : families) {
        EXPECT_EQ(WebContentCompatibility::requiresClipboard(family(c.family)), c.clipboard) << int(c.family);
    }
}

// Empty text is never genuine, even with range {0, 4}. File managers are refused even when text
// and range are both present. Terminals need a range whose second number is not zero: "make"
// passes with {3, 4} and fails with {3, 0} or no range. Other programs need only text, so an
// absent range does not count against them.
TEST(BundleTables, GenuineTextSelectionUnderTheHotKey) {
    const std::optional<AXTextRange> none;
    const struct {
        // Optional because an unknown front program is a case of its own; with text present it
        // still counts as genuine.
        std::optional<RunningApplication> application;
        const char* text;
        std::optional<AXTextRange> range;
        bool genuine;
    } cases[] = {
        {id("com.example.Editor"), "text", none, true},
        {id(nullptr), "text", none, true},
        {id(nullptr), "", AXTextRange{0, 4}, false},
        {id("com.apple.finder"), "report.txt", AXTextRange{0, 6}, false},
        {id("com.cocoatech.PathFinder"), "x", AXTextRange{0, 1}, false},
        {id("com.binarynights.ForkLift"), "x", AXTextRange{0, 1}, false},
        {id("com.apple.Terminal"), "make", AXTextRange{3, 4}, true},
        {id("com.apple.Terminal"), "make", AXTextRange{3, 0}, false},
        {id("com.apple.Terminal"), "make", none, false},
        {id("com.googlecode.iterm2"), "x", none, false},
        {id("dev.warp.Warp-Stable"), "x", none, false},
        {id("com.mitchellh.ghostty"), "x", none, false},
        {id("com.github.wez.wezterm"), "x", none, false},
        {id("org.alacritty"), "x", none, false},
        {id("net.kovidgoyal.kitty"), "x", none, false},
        {id("net.kovidgoyal.kitty"), "x", AXTextRange{0, 1}, true},
        {id("com.apple.terminal"), "x", none, true},  // another identifier: prefixes are case-sensitive
        {std::nullopt, "text", none, true},
        {family(ApplicationFamily::fileManager), "report.txt", AXTextRange{0, 6}, false},
        {family(ApplicationFamily::terminal), "make", none, false},
        {family(ApplicationFamily::terminal), "make", AXTextRange{3, 4}, true},
        {family(ApplicationFamily::interruptingTerminal), "make", AXTextRange{3, 0}, false},
        {family(ApplicationFamily::browser), "text", none, true},
        // Its copy shows no range, and its region is a real selection all the same.
        {family(ApplicationFamily::emacs), "text", none, true},
    };
    for (const auto& c : cases) {
        // A reference keeps the label below short without copying the optional, and stays valid
        // for this pass of the loop.
        const auto& application = c.application;
        // The label tests the application before reading its identifier, since either may be
        // absent. Both absences print "(none)", and the family tells them apart: -1 stands for no
        // application.
        EXPECT_EQ(
            ShortcutSelectionPolicy::isGenuineTextSelection(application, QString::fromUtf8(c.text), c.range),
            c.genuine)
            << (application && application->bundleIdentifier ? application->bundleIdentifier->toStdString()
                                                             : "(none)")
            << " family " << (application ? int(application->family) : -1) << " " << c.text;
    }
}

}  // namespace
