// Accessibility calls made on another thread than the application's (a rewrite writes back from the engine
// queue's thread) while the application's event loop runs, as it does in the programs.
#include "DesktopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quenmar::desktoptest::accessibility_threads_desktop_test {
namespace {

TEST(DesktopAccessibilityThreads, CallsFromAnotherThreadAreAnsweredWhileTheEventLoopRuns) {
    Target target(
        {Toolkit::gtk, QStringLiteral("one two"), {}, QStringLiteral("entry"), QStringLiteral("two")});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    const platform::Desktop d = desktop();
    const platform::AXResult focused =
        d.accessibility->systemWideElement()->copyAttributeValue(platform::ax::FocusedUIElement);
    ASSERT_TRUE(focused.ok());
    const platform::AXElementRef field = std::get<platform::AXElementRef>(focused.value);

    QList<platform::AXResult> answers;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        for (int i = 0; i < 30; ++i) answers << field->copyAttributeValue(platform::ax::SelectedText);
        done = true;
    });
    // Every answer comes at once: none waits out a time-out for a reply the event loop took.
    const bool answered = waitUntil([&] { return done.load(); }, 10.0);
    reader.join();
    EXPECT_TRUE(answered);
    for (const platform::AXResult& answer : answers) {
        ASSERT_TRUE(answer.ok()) << answer.error;
        EXPECT_EQ(std::get<QString>(answer.value), QStringLiteral("two"));
    }
}

}  // namespace
}  // namespace quenmar::desktoptest::accessibility_threads_desktop_test
