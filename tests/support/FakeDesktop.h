#pragma once

// FakeDesktop: every platform fake in one place, with helpers for the usual scene of an application in front
// with a focused text field.
//
//   FakeDesktop d;
//   auto app = d.addFrontApplication(42, "com.example.Editor", "Editor");
//   auto field = d.addTextField(42, "hello world", {6, 5});   // value, selected range; selected text cut
//   platform::Desktop desktop = d.desktop();                   // hand this to the code under test
//
// addTextField makes the field the application's "AXFocusedUIElement" and the only child of its focused
// window; the field is an editable text element of no particular role (written directly: a one-line field or
// a document, set by its "AXRole", is pasted into), its selected text settable unless told otherwise.

#include "support/FakeAccessibility.h"
#include "support/FakeClock.h"
#include "support/FakeKeyEvents.h"
#include "support/FakePasteboard.h"
#include "support/FakeWorkspace.h"

#include "platform/Desktop.h"

#include <optional>

namespace quenmar::test {

struct FakeDesktop {
    FakeClock clock;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    FakePasteboard pasteboard;
    FakeKeyEvents keyEvents{&clock};
    FakeInputCounters inputCounters;
    FakeHeldKeys heldKeys{&clock};

    platform::Desktop desktop();

    // Registers a running application, brings it to the front and gives it an application element with a
    // focused window. Returns the application element.
    FakeElementRef addFrontApplication(std::int32_t pid, std::optional<QString> bundleIdentifier,
                                       std::optional<QString> name);
    FakeElementRef window(std::int32_t pid);
    FakeElementRef addTextField(std::int32_t pid, const QString& value, platform::AXTextRange selectedRange,
                                bool settable = true);
};

}  // namespace quenmar::test
