// Accessibility calls made on another thread than the application's (the shortcut's capture, a rewrite's
// write-back from the engine queue's thread) while the application's event loop runs, as it does in the
// programs, and reads on two threads at once.
#include "DesktopFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// Each thread's read has a deadline of its own: a read whose time ran out on one thread (a write's look at
// a slow program) cuts short no call of a read that began on another meanwhile (the shortcut's capture).
TEST(DesktopAccessibilityThreads, EachThreadsReadKeepsItsOwnDeadline) {
    Target target(
        {Toolkit::gtk, QStringLiteral("one two"), {}, QStringLiteral("entry"), QStringLiteral("two")});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    const platform::Desktop d = desktop();
    const platform::AXResult focused =
        d.accessibility->systemWideElement()->copyAttributeValue(platform::ax::FocusedUIElement);
    ASSERT_TRUE(focused.ok());
    const platform::AXElementRef field = std::get<platform::AXElementRef>(focused.value);

    std::atomic<bool> spent = false;
    std::atomic<bool> othersDone = false;
    platform::AXResult pastItsDeadline;
    std::thread shortRead([&] {
        const platform::AccessibilityReadDeadline deadline(d.accessibility, 0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pastItsDeadline = field->copyAttributeValue(platform::ax::SelectedText);
        spent = true;
        // Still under way while the other read runs.
        while (!othersDone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(waitUntil([&] { return spent.load(); }, 10.0));
    QList<platform::AXResult> answers;
    {
        const platform::AccessibilityReadDeadline deadline(d.accessibility, 5.0);
        for (int i = 0; i < 3; ++i) answers << field->copyAttributeValue(platform::ax::SelectedText);
    }
    othersDone = true;
    shortRead.join();

    EXPECT_EQ(pastItsDeadline.error, platform::kAXErrorCannotComplete);
    for (const platform::AXResult& answer : answers) {
        ASSERT_TRUE(answer.ok()) << answer.error;
        EXPECT_EQ(std::get<QString>(answer.value), QStringLiteral("two"));
    }
}

}  // namespace
}  // namespace quenmar::desktoptest::accessibility_threads_desktop_test
