/*
 * Puts everything a selection test needs into one object: a test arranges applications and menus
 * on the desktop, drives the adapter, and compares the recorded trace with an expected list.
 * Adapter and fallback work on the same desktop, so what one does to the pasteboard or the clock
 * is visible to the other. The traces are shared by the whole process, so worlds have to be used
 * one after another: building a second one clears what the first recorded.
 */
#pragma once

// A fake desktop with the selection library's adapter and fallback built over it; traces reset per test.

#include "support/GTestQtPrinters.h"

#include "selection/FakePasteTaker.h"
#include "selection/KeyboardClipboardFallback.h"
#include "selection/MacOSAccessibilityAdapter.h"
#include "selection/ReplacementGuardTrace.h"
#include "selection/SelectionCaptureTrace.h"
#include "support/FakeDesktop.h"
#include "support/FakeReleaseScheduler.h"
#include "support/FakeTargetApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {

using TracePairs = QList<QPair<QString, std::int64_t>>;

// The list is compared pair by pair, so keys and order have to match the snapshot's. For example,
// captureTrace(3, 0, 0, 2, 0, 1) expects route 3, two key presses and web 1. All arguments have
// one type, so the compiler won't notice two that are swapped.
inline TracePairs captureTrace(std::int64_t route, std::int64_t error, std::int64_t copyItem,
                               std::int64_t keyPresses, std::int64_t menuPresses, std::int64_t web) {
    return {{"route", route},
            {"error", error},
            {"copy_item", copyItem},
            {"key_presses", keyPresses},
            {"menu_presses", menuPresses},
            {"web", web}};
}

// Public so that tables of cases can build a fresh world per case.
struct SelectionWorld {
    SelectionWorld() {
        SelectionCaptureTrace::shared().reset();
        ReplacementGuardTrace::shared().reset();
    }

    // A menu bar with an Edit menu whose items are given; returns the Copy item (Command-C).
    FakeElementRef addEditMenu(const FakeElementRef& app, std::optional<bool> copyEnabled = true) {
        auto bar = FakeElement::make("menu bar");
        auto edit = FakeElement::make("Edit");
        auto menu = FakeElement::make("Edit menu");
        auto undo = FakeElement::make("Undo");
        undo->set(platform::ax::MenuItemCmdChar, QStringLiteral("Z"))
            .set(platform::ax::MenuItemCmdModifiers, std::int64_t(0));
        // This item has the same key as Copy but other modifiers, and comes before it in the menu.
        // A search that looked at the character alone would stop here and pick the wrong item.
        auto copyAll = FakeElement::make("Copy Style");
        copyAll->set(platform::ax::MenuItemCmdChar, QStringLiteral("C"))
            .set(platform::ax::MenuItemCmdModifiers, std::int64_t(2));
        auto copy = FakeElement::make("Copy");
        copy->set(platform::ax::MenuItemCmdChar, QStringLiteral("C"))
            .set(platform::ax::MenuItemCmdModifiers, std::int64_t(0));
        // There are three states: true, false, and no Enabled attribute at all when nullopt is
        // passed.
        if (copyEnabled) copy->set(platform::ax::Enabled, *copyEnabled);
        menu->addChildren({undo, copyAll, copy});
        edit->set(platform::ax::Title, QStringLiteral("Edit")).addChild(menu);
        auto file = FakeElement::make("File");
        file->set(platform::ax::Title, QStringLiteral("File"));
        // File comes first and has no menu below it, so a search has to get past it to reach Edit.
        bar->addChildren({file, edit});
        app->set(platform::ax::MenuBar, platform::AXElementRef(bar));
        return copy;
    }

    static TracePairs trace() { return SelectionCaptureTrace::shared().snapshot(); }
    static TracePairs guardTrace() { return ReplacementGuardTrace::shared().snapshot(); }

    // Members are initialized in this order and each one below uses those above it, so they can't
    // be rearranged freely.
    FakeDesktop d;
    std::shared_ptr<FakeReleaseScheduler> scheduler = std::make_shared<FakeReleaseScheduler>(d.clock);
    std::shared_ptr<KeyboardClipboardFallback> fallback = std::make_shared<KeyboardClipboardFallback>(
        d.pasteboard, d.keyEvents, d.workspace, d.clock, scheduler);
    MacOSAccessibilityAdapter adapter{d.desktop(), fallback};
};

// GoogleTest makes a new fixture object for each test, and with it a new world.
class SelectionFixture : public ::testing::Test, public SelectionWorld {};

}  // namespace quenmar::test
