/*
 * Builds a small scene out of the separate fakes: an application in the workspace, its element in
 * the accessibility fake, a focused window and a text field, all tied together by pid. Add the
 * application first, since the window and the field's place are found through its element.
 */
#include "support/FakeDesktop.h"

namespace quenmar::test {

using namespace platform;

Desktop FakeDesktop::desktop() {
    // Holds pointers to this object's members, so this object must outlive the result.
    return Desktop{&accessibility, &workspace, &pasteboard, &keyEvents, &inputCounters, &clock, &heldKeys};
}

FakeElementRef FakeDesktop::addFrontApplication(std::int32_t pid, std::optional<QString> bundleIdentifier,
                                                std::optional<QString> name) {
    workspace.addApplication(RunningApplication{pid, bundleIdentifier, name});
    workspace.frontmost = pid;
    auto app = FakeElement::make(name.value_or(QStringLiteral("application")), pid);
    auto win = FakeElement::make(QStringLiteral("window"), pid);
    app->set(ax::FocusedWindow, AXElementRef(win)).set(ax::Windows, QList<AXElementRef>{win});
    accessibility.setApplication(pid, app);
    return app;
}

FakeElementRef FakeDesktop::window(std::int32_t pid) {
    const auto app = accessibility.applications.value(pid);
    if (!app) return nullptr;
    // An ordinary read: it counts in the application's reads and uses up a queued result for the
    // attribute.
    const AXResult r = app->copyAttributeValue(ax::FocusedWindow);
    if (const auto* e = std::get_if<AXElementRef>(&r.value)) return std::static_pointer_cast<FakeElement>(*e);
    return nullptr;
}

FakeElementRef FakeDesktop::addTextField(std::int32_t pid, const QString& value, AXTextRange selectedRange,
                                         bool settable) {
    auto field = FakeElement::make(QStringLiteral("field"), pid);
    field->set(ax::Value, value)
        .set(ax::SelectedTextRange, selectedRange)
        .set(ax::SelectedText, value.mid(selectedRange.location, selectedRange.length))
        .set(ax::Focused, true)
        .setSettable(ax::SelectedText, settable);
    // For an unknown pid the field is returned without being attached to anything.
    if (const auto app = accessibility.applications.value(pid)) {
        app->set(ax::FocusedUIElement, AXElementRef(field));
        if (const auto win = window(pid)) win->addChild(field);
    }
    return field;
}

}  // namespace quenmar::test
