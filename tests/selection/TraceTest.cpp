/*
 * Checks the two process-wide traces: what their snapshots hold and in which order, how values are
 * set, counted and cleared, and which raw values turn back into keys or reasons. Since each trace
 * is one shared object, tests that write to it reset it first, so they don't depend on which test
 * ran before.
 */
#include "selection/ReplacementGuardTrace.h"
#include "selection/SelectionCaptureTrace.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quenmar;
using Pairs = QList<QPair<QString, std::int64_t>>;
using Key = SelectionCaptureTrace::Key;

TEST(SelectionCaptureTrace, SnapshotHasSixKeysInOrderAndResets) {
    auto& trace = SelectionCaptureTrace::shared();
    trace.reset();
    // The parentheses around the list are needed: without them the macro would take the commas
    // inside the braces as separators of its own arguments.
    EXPECT_EQ(trace.snapshot(), (Pairs{{"route", 0},
                                       {"error", 0},
                                       {"copy_item", 0},
                                       {"key_presses", 0},
                                       {"menu_presses", 0},
                                       {"web", 0}}));
    trace.set(Key::route, 2);
    trace.set(Key::web, 1);
    trace.increment(Key::keyPresses);
    trace.increment(Key::keyPresses);
    trace.set(Key::route, 3);
    // Setting replaces and incrementing adds: route was set to 2 and then 3 and reads 3, while two
    // increments make key_presses 2.
    EXPECT_EQ(trace.snapshot(), (Pairs{{"route", 3},
                                       {"error", 0},
                                       {"copy_item", 0},
                                       {"key_presses", 2},
                                       {"menu_presses", 0},
                                       {"web", 1}}));
    trace.reset();
    EXPECT_EQ(trace.value(Key::keyPresses), 0);
}

TEST(SelectionCaptureTrace, KeysReadFromTheirTextOnly) {
    for (Key key : allCases<Key>()) {
        EXPECT_EQ(fromRawValue<Key>(rawValue(key)), key);
    }
    // The text of this key is "copy_item", as in the snapshot, so the camel-case spelling gives no
    // key, and neither does an empty text.
    EXPECT_EQ(fromRawValue<Key>(QStringLiteral("copyItem")), std::nullopt);
    EXPECT_EQ(fromRawValue<Key>(QStringLiteral("")), std::nullopt);
}

TEST(SelectionCaptureTrace, IncrementsFromManyThreadsAreNotLost) {
    auto& trace = SelectionCaptureTrace::shared();
    trace.reset();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Four threads add 1000 each to one counter. If an increment were a separate read and
            // write, two threads could read the same value and the sum would fall short of 4000.
            for (int i = 0; i < 1000; ++i) trace.increment(Key::menuPresses);
        });
    }
    // All threads have to be joined before the value is read, and before the vector goes:
    // destroying a thread that is still joinable terminates the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(trace.value(Key::menuPresses), 4000);
    trace.reset();
}

TEST(ReplacementGuardTrace, RecordsFourValuesAndReasonsOnlyFromKnownIntegers) {
    auto& trace = ReplacementGuardTrace::shared();
    trace.reset();
    EXPECT_EQ(trace.snapshot(),
              (Pairs{{"reason", 0}, {"error", 0}, {"expected_chars", 0}, {"current_chars", 0}}));
    // The arguments are the reason, the error, then the expected and the current character count;
    // textChanged is stored as 4.
    trace.record(ReplacementGuardTrace::Reason::textChanged, 0, 12, 9);
    EXPECT_EQ(trace.snapshot(),
              (Pairs{{"reason", 4}, {"error", 0}, {"expected_chars", 12}, {"current_chars", 9}}));
    trace.reset();
    EXPECT_EQ(trace.snapshot().first().second, 0);

    // 0 is what a cleared trace shows, so it stands for no reason. The valid numbers run from 1 to
    // 5, and both neighbours, 0 and 6, are refused.
    EXPECT_EQ(ReplacementGuardTrace::reasonFromRawValue(0), std::nullopt);
    EXPECT_EQ(ReplacementGuardTrace::reasonFromRawValue(6), std::nullopt);
    EXPECT_EQ(ReplacementGuardTrace::reasonFromRawValue(1), ReplacementGuardTrace::Reason::notFrontmost);
    EXPECT_EQ(ReplacementGuardTrace::reasonFromRawValue(5), ReplacementGuardTrace::Reason::activityOrRange);
}
