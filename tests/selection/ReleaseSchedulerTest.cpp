// The real restore scheduling: a background wait on the tracker, then the action on the main thread. Real
// time, with short waits and generous upper bounds.

#include "SelectionFixture.h"

#include "selection/QuenmarAccessibilityService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

using namespace quenmar;
using namespace quenmar::test;

namespace {

struct Released {
    bool done = false;
    double after = 0;
    bool onMainThread = false;
};

class RealRelease : public ::testing::Test {
protected:
    // A paste nobody looks for, with a reader taking it after `readAfter` seconds; waits for its end.
    Released run(double minimumWait, double graceWait, std::optional<double> readAfter) {
        auto hold = ClipboardHold::begin(d.pasteboard, {}, ClipboardHold::Purpose::paste);
        EXPECT_TRUE(fallback.stagePrivately(QStringLiteral("pasted"), *hold));
        Released released;
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        scheduler->whenReleasable(hold, minimumWait, graceWait, [&] {
            released.done = true;
            released.after = timer.nsecsElapsed() / 1e9;
            released.onMainThread = QThread::currentThread() == qApp->thread();
            loop.quit();
        });
        EXPECT_TRUE(scheduler->hasPending());
        if (readAfter) {
            QTimer::singleShot(int(*readAfter * 1000),
                               [&] { EXPECT_EQ(d.pasteboard.string(), QStringLiteral("pasted")); });
        }
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(scheduler->hasPending());
        return released;
    }

    FakeDesktop d;
    std::shared_ptr<ThreadReleaseScheduler> scheduler = std::make_shared<ThreadReleaseScheduler>();
    KeyboardClipboardFallback fallback{d.pasteboard, d.keyEvents, d.workspace, d.clock, scheduler};
};

TEST_F(RealRelease, UnreadTextIsReleasedAfterTheGraceTimeOnTheMainThread) {
    const Released r = run(0.05, 0.25, std::nullopt);
    ASSERT_TRUE(r.done);
    EXPECT_GE(r.after, 0.25);
    EXPECT_TRUE(r.onMainThread);
}

TEST_F(RealRelease, EarlyReadIsReleasedAtTheMinimumWait) {
    const Released r = run(0.15, 3.0, 0.01);
    ASSERT_TRUE(r.done);
    EXPECT_GE(r.after, 0.15);
    EXPECT_LT(r.after, 2.0);
}

TEST_F(RealRelease, ReadBetweenMinimumAndGraceIsReleasedRightAfterIt) {
    const Released r = run(0.02, 3.0, 0.1);
    ASSERT_TRUE(r.done);
    EXPECT_GE(r.after, 0.1);
    EXPECT_LT(r.after, 2.0);
}

// A paste being looked for in the target's text keeps the clipboard past the grace time, read or not, until
// it was seen arriving.
TEST_F(RealRelease, ACheckedPasteIsReleasedOnlyOnceItWasSeen) {
    for (const bool read : {false, true}) {
        SCOPED_TRACE(read ? "read" : "not read");
        auto hold = ClipboardHold::begin(d.pasteboard, {}, ClipboardHold::Purpose::checkedPaste, 42);
        ASSERT_TRUE(fallback.stagePrivately(QStringLiteral("pasted"), *hold, 42));
        if (read) {
            EXPECT_EQ(d.pasteboard.stringReadBy(42), QStringLiteral("pasted"));
        }
        QElapsedTimer timer;
        timer.start();
        double after = 0;
        QEventLoop loop;
        scheduler->whenReleasable(hold, 0.01, 0.05, [&] {
            after = timer.nsecsElapsed() / 1e9;
            loop.quit();
        });
        QTimer::singleShot(400, &loop, [hold] { hold->checked(true); });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(scheduler->hasPending());
        EXPECT_GE(after, 0.4);
        EXPECT_LT(after, 2.0);
    }
}

// Pastes in a row each wait from their own start: a dozen held at once, all seen at 0.4 s, all end once
// their minimum wait is over, none after another's. Told by how far apart they end, not by when: a loaded
// machine may hand all of them to the main thread late, together, where a wait queued behind another would
// end a whole minimum wait after it.
TEST(RealReleaseScheduler, ManyWaitsAtOnceDoNotQueueBehindEachOther) {
    constexpr int count = 12;
    constexpr double kMinimumWait = 1.0;
    auto scheduler = std::make_shared<ThreadReleaseScheduler>();
    std::vector<std::unique_ptr<FakeDesktop>> desktops;
    std::vector<std::unique_ptr<KeyboardClipboardFallback>> fallbacks;
    std::vector<std::shared_ptr<ClipboardHold>> holds;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    std::vector<double> ends;
    for (int i = 0; i < count; ++i) {
        auto& d = *desktops.emplace_back(std::make_unique<FakeDesktop>());
        auto& fallback = *fallbacks.emplace_back(std::make_unique<KeyboardClipboardFallback>(
            d.pasteboard, d.keyEvents, d.workspace, d.clock, scheduler));
        auto hold = holds.emplace_back(
            ClipboardHold::begin(d.pasteboard, {}, ClipboardHold::Purpose::checkedPaste, 42));
        ASSERT_TRUE(fallback.stagePrivately(QStringLiteral("pasted"), *hold, 42));
        scheduler->whenReleasable(hold, kMinimumWait, 0.05, [&] {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            ends.push_back(timer.nsecsElapsed() / 1e9);
            if (ends.size() == count) loop.quit();
        });
    }
    QTimer::singleShot(400, &loop, [&] {
        for (const auto& hold : holds) hold->checked(true);
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(ends.size(), count);
    EXPECT_FALSE(scheduler->hasPending());
    const auto [first, last] = std::minmax_element(ends.begin(), ends.end());
    EXPECT_GE(*first, kMinimumWait);
    EXPECT_LT(*last - *first, kMinimumWait);
}

// The scheduler ends with the program (quitting, after its event loop): it holds the quit for no paste that
// was never seen, nor for the grace time.
TEST(RealReleaseScheduler, ItsEndDoesNotWaitForPastesStillHeld) {
    FakeDesktop d;
    QElapsedTimer timer;
    {
        auto scheduler = std::make_shared<ThreadReleaseScheduler>();
        KeyboardClipboardFallback fallback{d.pasteboard, d.keyEvents, d.workspace, d.clock, scheduler};
        auto checked = ClipboardHold::begin(d.pasteboard, {}, ClipboardHold::Purpose::checkedPaste, 42);
        ASSERT_TRUE(fallback.stagePrivately(QStringLiteral("checked"), *checked, 42));
        auto unread = ClipboardHold::begin(d.pasteboard, {}, ClipboardHold::Purpose::paste);
        ASSERT_TRUE(fallback.stagePrivately(QStringLiteral("unread"), *unread));
        scheduler->whenReleasable(checked, 0.01, 10.0, [] {});
        scheduler->whenReleasable(unread, 0.01, 10.0, [] {});
        timer.start();
    }
    EXPECT_LT(timer.elapsed(), 2000);
    QCoreApplication::processEvents();
}

// A service may go away right after a paste; its restore must still run, later, on the main thread.
TEST(RealReleaseAfterTheService, RestoreStillRunsOnceTheServiceIsGone) {
    FakeDesktop d;
    d.addFrontApplication(42, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    const auto field = d.addTextField(42, QStringLiteral("one two"), {4, 3}, /*settable=*/false);
    FakeTargetApplication target(d.clock, d.keyEvents, d.pasteboard, 42);
    PasteTaker takesPastes(d, field, 0.01);
    target.selection = QStringLiteral("two");
    target.pasteReadDelay = 0.01;
    d.pasteboard.copyString(QStringLiteral("the user's clipboard"));
    {
        QuenmarAccessibilityService service(d.desktop());
        ASSERT_TRUE(service.replaceCurrentSelection(QStringLiteral("2"), 500, 500));
        d.clock.runEventLoop(0.05);  // the target reads the paste
        ASSERT_EQ(target.pasted.size(), 1);
        EXPECT_EQ(target.pasted[0].first, QStringLiteral("2"));
    }
    QElapsedTimer timer;
    timer.start();
    while (d.pasteboard.storedString() != QStringLiteral("the user's clipboard") && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("the user's clipboard"));
}

TEST(PasteboardConsumptionTracker, ProvidesOnlyTheStringType) {
    FakeDesktop d;
    KeyboardClipboardFallback fallback{d.pasteboard, d.keyEvents, d.workspace, d.clock,
                                       std::make_shared<ThreadReleaseScheduler>()};
    auto hold = ClipboardHold::begin(d.pasteboard, {}, ClipboardHold::Purpose::paste);
    auto tracker = fallback.stagePrivately(QStringLiteral("caf\u00E9"), *hold);
    ASSERT_TRUE(tracker);
    EXPECT_TRUE(tracker->provideData(QStringLiteral("text/html")).isEmpty());
    EXPECT_FALSE(tracker->isConsumed());
    EXPECT_EQ(tracker->provideData(platform::pasteboard::StringType), QStringLiteral("caf\u00E9").toUtf8());
    EXPECT_TRUE(tracker->isConsumed());
}

// Text staged for a paste is taken only when the target's own process reads it: a clipboard manager that
// reads it first does not end the wait before the person's clipboard is put back, nor count as the paste.
TEST(PasteboardConsumptionTracker, OnlyTheTargetsReadTakesAPaste) {
    FakeDesktop d;
    auto scheduler = std::make_shared<FakeReleaseScheduler>(d.clock);
    KeyboardClipboardFallback fallback{d.pasteboard, d.keyEvents, d.workspace, d.clock, scheduler};
    d.pasteboard.copyString(QStringLiteral("the user's clipboard"));
    ASSERT_TRUE(fallback.replaceSelectedText(QStringLiteral("pasted"), 42));
    EXPECT_EQ(d.pasteboard.stringReadBy(4242), QStringLiteral("pasted"));  // a clipboard manager
    d.clock.runEventLoop(1.0);
    EXPECT_FALSE(fallback.lastPasteRead(42));
    EXPECT_TRUE(scheduler->releasedAt.isEmpty());
    EXPECT_EQ(d.pasteboard.stringReadBy(42), QStringLiteral("pasted"));  // the target, a second later
    EXPECT_TRUE(fallback.lastPasteRead(42));
    d.clock.runEventLoop(0.1);
    ASSERT_EQ(scheduler->releasedAt.size(), 1);
    EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("the user's clipboard"));
}

// A sandboxed target (in a process namespace of its own) names its window by its inner number, while the
// desktop knows a reader by its outer one first: a read by the target, asked for under either number, takes
// the paste; a sandboxed clipboard manager's does not, nor one of another sandbox whose inner number is the
// target's (numbers are compared in this process's namespace).
TEST(PasteboardConsumptionTracker, ASandboxedTargetTakesAPasteUnderEitherNumberAndOnlyItself) {
    for (const std::int32_t target : {2, 51234}) {
        SCOPED_TRACE(target);
        FakeDesktop d;
        d.workspace.namespaces[2] = d.workspace.namespaces[51234] = {51234, 812, 2};
        auto scheduler = std::make_shared<FakeReleaseScheduler>(d.clock);
        KeyboardClipboardFallback fallback{d.pasteboard, d.keyEvents, d.workspace, d.clock, scheduler};
        d.pasteboard.copyString(QStringLiteral("the user's clipboard"));
        ASSERT_TRUE(fallback.replaceSelectedText(QStringLiteral("pasted"), target));
        EXPECT_EQ(d.pasteboard.stringReadBy(QList<std::int32_t>{7000, 3}), QStringLiteral("pasted"));
        EXPECT_EQ(d.pasteboard.stringReadBy(QList<std::int32_t>{7100, 2}), QStringLiteral("pasted"));
        d.clock.runEventLoop(1.0);
        EXPECT_FALSE(fallback.lastPasteRead(target));
        EXPECT_TRUE(scheduler->releasedAt.isEmpty());
        EXPECT_EQ(d.pasteboard.stringReadBy(QList<std::int32_t>{51234, 812, 2}), QStringLiteral("pasted"));
        EXPECT_TRUE(fallback.lastPasteRead(target));
        d.clock.runEventLoop(0.1);
        ASSERT_EQ(scheduler->releasedAt.size(), 1);
        EXPECT_EQ(d.pasteboard.storedString(), QStringLiteral("the user's clipboard"));
    }
}

// The background wait lets go of the tracker before the restore runs on the main thread; a target that reads
// in between must still get the staged text, not an empty paste.
TEST(PasteboardConsumptionTracker, StagedTextStaysReadableWhileItsItemIsOnThePasteboard) {
    FakeDesktop d;
    KeyboardClipboardFallback fallback{d.pasteboard, d.keyEvents, d.workspace, d.clock,
                                       std::make_shared<ThreadReleaseScheduler>()};
    auto hold = ClipboardHold::begin(d.pasteboard, {}, ClipboardHold::Purpose::paste);
    std::weak_ptr<PasteboardConsumptionTracker> tracker =
        fallback.stagePrivately(QStringLiteral("pasted"), *hold);
    hold.reset();
    EXPECT_EQ(d.pasteboard.string(), QStringLiteral("pasted"));
    EXPECT_TRUE(tracker.lock() && tracker.lock()->isConsumed());

    // Once the item is gone, so is the tracker.
    d.pasteboard.copyString(QStringLiteral("newer"));
    EXPECT_TRUE(tracker.expired());
}

}  // namespace
