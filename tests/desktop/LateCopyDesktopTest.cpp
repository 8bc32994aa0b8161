// A program that answers its copy late (targets/HostileTarget.c --slow-copy), as an office program with a
// large document does, read through the clipboard: a copy that comes while the read waits is the selection,
// and one that comes after the read is over (or after it gave up) never stays in the person's place.
#include "DesktopFixture.h"

#include "platform/linux/X11Workspace.h"
#include "selection/QuenmarAccessibilityService.h"

#include <gtest/gtest.h>

namespace quenmar::desktoptest::late_copy_desktop_test {
namespace {

const QString kText = QStringLiteral("The first line. SELECTME and the rest.");

// Brings the program's window to the front and waits until accessibility names its editor as focused (its
// selection, hidden from accessibility, cannot be waited for).
bool bringToFront(const HostileTarget& target, bool accessible) {
    auto d = desktop();
    auto* workspace = static_cast<platform::X11Workspace*>(d.workspace);
    if (!waitUntil([&] { return workspace->activateWindow(target.pid(), QStringLiteral("Hostile first")); },
                   10.0))
        return false;
    if (!accessible) return true;
    return waitUntil(
        [&] {
            auto focused =
                d.accessibility->systemWideElement()->copyAttributeValue(platform::ax::FocusedUIElement);
            auto element = focused.ok() ? std::get_if<platform::AXElementRef>(&focused.value) : nullptr;
            std::int32_t pid = 0;
            return element && *element && (*element)->processIdentifier(pid) == 0 && pid == target.pid();
        },
        10.0);
}

// Longer than any copy the program still owes after the read.
constexpr double kOwedCopiesSeconds = 4.0;

TEST(LateCopy, ACopyThatAnswersLateIsReadOrPutRight) {
    const struct {
        const char* name;
        int copyMs;
        bool accessible;  // hidden from accessibility, it has no Copy item to press either
        bool read;
    } cases[] = {
        // The copy key, then the Copy item, each answered 1.7 s late: the key's copy is read, the item's
        // comes after the read.
        {"the Copy item and the key answered 1.7 s late", 1700, true, true},
        // Asked once (a program of no known family), answered after the read gave up.
        {"the key answered after the read gave up", 2600, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray mine = QStringLiteral("copied by the person \u2713").toUtf8();
        ClipboardOwner owner(mine);
        ASSERT_TRUE(owner.started());
        HostileTarget target(
            {QStringLiteral("--slow-copy"), QString::number(c.copyMs), QStringLiteral("--hide-selection"),
             QStringLiteral("--text"), kText, QStringLiteral("--select"), QStringLiteral("SELECTME")},
            c.accessible);
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(bringToFront(target, c.accessible));

        QuenmarAccessibilityService service(desktop());
        const auto captured = service.captureSelectionOrChat(500, 500, true);
        EXPECT_EQ(captured.has_value(), c.read);
        if (captured) {
            EXPECT_EQ(captured.value()->snapshot().payload.selectedText, QStringLiteral("SELECTME"));
        } else {
            EXPECT_EQ(captured.error().isCopyNotAnswered(), !c.read)
                << captured.error().message().toStdString();
        }
        // Past every copy the program still owed, the event loop turning: the person's own is back.
        waitUntil([] { return false; }, kOwedCopiesSeconds);
        EXPECT_EQ(clipboardTextReadElsewhere(), mine);
    }
}

}  // namespace
}  // namespace quenmar::desktoptest::late_copy_desktop_test
