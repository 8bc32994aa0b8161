/*
 * Answers attribute reads, writes and actions on the interfaces of other programs in the terms of
 * an accessibility API, asking the programs over AT-SPI and the workspace for window matters. The
 * entry points preset a failure code, hand the work to the accessibility thread and wait for it
 * there. That work branches on the element's kind: the whole system, an application, an object in
 * it, or the menu level placed between a menu entry and its items. An application element looks
 * its object up when first needed and keeps it in obj_, and elements reached from another one
 * inherit its process number and workspace. Codes that may mean the program has ended are checked
 * against the bus before they go back.
 */
#include "platform/linux/AtspiElement.h"

#include "platform/linux/AccessibleRoles.h"
#include "platform/linux/AtspiActions.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiText.h"
#include "platform/linux/AtspiTree.h"
#include "platform/linux/X11Workspace.h"

#include <QStringList>

namespace quenmar::platform::atspi {
namespace {

// Tells a name this backend has heard of from a foreign one, which decides the code for an
// attribute that cannot be served. Reading Enabled from an application gives kAXErrorNoValue and a
// foreign name kAXErrorAttributeUnsupported; writing Title to an object gives
// kAXErrorIllegalArgument.
bool knownAttribute(const QString& a) {
    static const QStringList known = {ax::FocusedUIElement,  ax::SelectedText,
                                      ax::SelectedTextRange, ax::Value,
                                      ax::FocusedWindow,     ax::MainWindow,
                                      ax::Windows,           ax::Children,
                                      ax::Focused,           ax::Main,
                                      ax::MenuBar,           ax::Title,
                                      ax::MenuItemCmdChar,   ax::MenuItemCmdModifiers,
                                      ax::Enabled,           ax::Role,
                                      ax::Subrole,           ax::Identifier};
    return known.contains(a);
}

}  // namespace

// The workspace is kept by reference and passed on to further elements, so it has to outlive them
// all. The object may be empty for an application: application() then finds it by process number.
AtspiElement::AtspiElement(Kind kind, Obj obj, std::int32_t pid, X11Workspace& workspace)
    : kind_(kind), obj_(std::move(obj)), pid_(pid), workspace_(workspace) {}

// Every call runs on the accessibility thread (see runOnAccessibilityThread); a caller whose call that thread
// did not take up in time gets "cannot complete".
AXResult AtspiElement::copyAttributeValue(const QString& attribute) {
    // The preset code stands if the work does not run, so the return value of
    // runOnAccessibilityThread need not be looked at. Capturing locals by reference holds because
    // that call returns only once the work is done or has been given up before it started.
    AXResult result{kAXErrorCannotComplete, {}};
    runOnAccessibilityThread([&] { result = copyAttributeValueHere(attribute); });
    return result;
}

AXError AtspiElement::isAttributeSettable(const QString& attribute, bool& settable) {
    AXError result = kAXErrorCannotComplete;
    // Cleared before the hand-over, so that a call not taken up leaves false and not the caller's
    // old value.
    settable = false;
    runOnAccessibilityThread([&] { result = isAttributeSettableHere(attribute, settable); });
    return result;
}

// A caller cannot conclude from kAXErrorCannotComplete that nothing was written: it stands both
// for work that did not start and for a call that ran out of time while the program may still
// carry it out.
AXError AtspiElement::setAttributeValue(const QString& attribute, const AXValue& value) {
    AXError result = kAXErrorCannotComplete;
    runOnAccessibilityThread([&] { result = setAttributeValueHere(attribute, value); });
    return result;
}

AXError AtspiElement::performAction(const QString& action) {
    AXError result = kAXErrorCannotComplete;
    runOnAccessibilityThread([&] { result = performActionHere(action); });
    return result;
}

AXError AtspiElement::processIdentifier(std::int32_t& pid) {
    AXError result = kAXErrorCannotComplete;
    pid = 0;
    runOnAccessibilityThread([&] { result = processIdentifierHere(pid); });
    return result;
}

AXError AtspiElement::copySelectionContext(std::int64_t before, std::int64_t after, AXSelectionContext& out) {
    AXError result = kAXErrorCannotComplete;
    out = {};
    // Makes its own checks, as there is no separate method for the work: library first, then kind,
    // then pause. The wrong kind is refused before the pause is looked at, so it gets the same
    // answer whether or not the program responds.
    runOnAccessibilityThread([&] {
        if (!ensureClient()) {
            result = kAXErrorAPIDisabled;
        } else if (kind_ != Kind::object) {
            result = kAXErrorAttributeUnsupported;
        } else if (paused(obj_.get())) {
            result = kAXErrorCannotComplete;
        } else {
            result = unlessGone(obj_.get(), selectionContext(obj_.get(), before, after, out));
        }
    });
    return result;
}

AXResult AtspiElement::copyAttributeValueHere(const QString& attribute) {
    if (!ensureClient()) return {kAXErrorAPIDisabled, {}};
    // A null object counts as not paused, so an application whose object has not been looked up
    // yet passes this check.
    if (paused(obj_.get())) return {kAXErrorCannotComplete, {}};
    AXResult result{kAXErrorFailure, {}};
    switch (kind_) {
        case Kind::systemWide:
            result = systemWideAttribute(attribute);
            break;
        case Kind::application:
            result = applicationAttribute(attribute);
            break;
        case Kind::object:
            result = objectAttribute(attribute);
            break;
        case Kind::submenu:
            result = submenuAttribute(attribute);
            break;
    }
    // obj_ is read again after the switch because applicationAttribute may have just filled it. An
    // unsupported attribute on a program that has left the bus thus becomes
    // kAXErrorInvalidUIElement. The system-wide element stands for no single program, so its code
    // is passed on as it is.
    if (kind_ != Kind::systemWide) result.error = unlessGone(obj_.get(), result.error);
    return result;
}

// settability() returns from many places; wrapping it here puts all its codes through the check
// for an ended program. The methods for writing and for actions are split the same way.
AXError AtspiElement::isAttributeSettableHere(const QString& attribute, bool& settable) {
    const AXError e = settability(attribute, settable);
    return kind_ == Kind::systemWide ? e : unlessGone(obj_.get(), e);
}

AXError AtspiElement::setAttributeValueHere(const QString& attribute, const AXValue& value) {
    const AXError e = set(attribute, value);
    return kind_ == Kind::systemWide ? e : unlessGone(obj_.get(), e);
}

AXError AtspiElement::performActionHere(const QString& action) {
    const AXError e = perform(action);
    return kind_ == Kind::systemWide ? e : unlessGone(obj_.get(), e);
}

// An application's number is answered from pid_ before the library is started, so it needs no call
// into the program and works even where accessibility is unavailable.
AXError AtspiElement::processIdentifierHere(std::int32_t& pid) {
    pid = 0;
    if (kind_ == Kind::systemWide) return kAXErrorIllegalArgument;
    if (kind_ == Kind::application) {
        pid = pid_;
        return kAXErrorSuccess;
    }
    if (!ensureClient()) return kAXErrorAPIDisabled;
    // The lookup has to succeed even when pid_ is already known: its failure is returned instead
    // of the stored number. With pid_ 4200 and a looked-up 4317 the answer is 4200; with pid_ 0 it
    // is 4317.
    auto got = pidOf(obj_.get());
    if (!got.ok()) return got.error;
    // An object belongs to the program whose window holds it, though another process may draw it (a browser's
    // page process): that program is the one written to, raised and checked on.
    pid = pid_ > 0 ? pid_ : got.value;
    return kAXErrorSuccess;
}

AXError AtspiElement::settability(const QString& attribute, bool& settable) {
    settable = false;
    if (!ensureClient()) return kAXErrorAPIDisabled;
    if (paused(obj_.get())) return kAXErrorCannotComplete;
    // For the other kinds a known attribute is a successful answer of "not settable", as settable
    // is still false here.
    if (kind_ != Kind::object)
        return knownAttribute(attribute) ? kAXErrorSuccess : kAXErrorAttributeUnsupported;
    AtspiAccessible* a = obj_.get();
    if (attribute == ax::SelectedText || attribute == ax::Value) {
        auto text = textOf(a);
        if (!text) return text.error;
        auto editable = editableTextOf(a);
        // Lacking the editable interface is itself an answer, read-only, and so a success with
        // settable false. A time-out says nothing about the object and must stay an error, or a
        // slow program's field would pass for read-only.
        if (!editable) return editable.error == kAXErrorCannotComplete ? editable.error : kAXErrorSuccess;
        const States s = statesOf(a);
        if (s.error != kAXErrorSuccess) return s.error;
        // Offering the interface is not enough: the object must also report itself editable at
        // this moment.
        settable = s.has(ATSPI_STATE_EDITABLE);
        return kAXErrorSuccess;
    }
    if (attribute == ax::Focused) {
        const States s = statesOf(a);
        if (s.error != kAXErrorSuccess) return s.error;
        settable = s.has(ATSPI_STATE_FOCUSABLE);
        return kAXErrorSuccess;
    }
    if (attribute == ax::Main) {
        auto role = roleOf(a);
        if (!role.ok()) return role.error;
        settable = isWindowRole(role.value);
        return kAXErrorSuccess;
    }
    return knownAttribute(attribute) ? kAXErrorSuccess : kAXErrorAttributeUnsupported;
}

AXError AtspiElement::set(const QString& attribute, const AXValue& value) {
    if (!ensureClient()) return kAXErrorAPIDisabled;
    if (paused(obj_.get())) return kAXErrorCannotComplete;
    if (kind_ != Kind::object) return kAXErrorAttributeUnsupported;
    if (attribute == ax::SelectedText) {
        const QString* text = std::get_if<QString>(&value);
        return text ? replaceSelectedText(obj_.get(), *text) : kAXErrorIllegalArgument;
    }
    if (attribute == ax::Value) {
        const QString* text = std::get_if<QString>(&value);
        if (!text) return kAXErrorIllegalArgument;
        auto editable = editableTextOf(obj_.get());
        if (!editable) return editable.error;
        // Created only after the interface lookup, which is a call of its own. Call starts its
        // clock and sets the library's time-out on construction, so an earlier one would count the
        // lookup's time as part of the write.
        Call call(obj_.get());
        if (call.paused()) return kAXErrorCannotComplete;
        const QByteArray utf8 = text->toUtf8();
        // The return value is tested rather than failed(), because a call that ran out of time
        // comes back empty with no error set; code() then judges by the time elapsed.
        if (!atspi_editable_text_set_text_contents(editable.get(), utf8.constData(), call.error()))
            return call.code();
        return kAXErrorSuccess;
    }
    if (attribute == ax::Focused || attribute == ax::Main) {
        const bool* flag = std::get_if<bool>(&value);
        if (!flag) return kAXErrorIllegalArgument;
        // Focus and main status are given here but not taken away, so false succeeds without a
        // call.
        if (!*flag) return kAXErrorSuccess;
        // A window gets the focus from the window manager. The toolkit's grab_focus on a frame would move the
        // keyboard focus onto the frame itself: Firefox then drops its text field's focus and selection.
        auto role = roleOf(obj_.get());
        if (!role.ok()) return role.error;
        if (isWindowRole(role.value)) return raiseWindow();
        // For an object inside a window, Main raises first and then moves the focus. If raising
        // fails, the focus stays where it was.
        if (attribute == ax::Main) {
            const AXError raised = raiseWindow();
            if (raised != kAXErrorSuccess) return raised;
        }
        auto component = componentOf(obj_.get());
        if (!component) {
            if (component.error == kAXErrorCannotComplete) return component.error;
            // For Main the raise has already succeeded, so an object that cannot take the focus is
            // still a success. For Focused nothing has been done yet, so the same lack is an
            // error.
            return attribute == ax::Main ? kAXErrorSuccess : kAXErrorAttributeUnsupported;
        }
        Call call(obj_.get());
        if (call.paused()) return kAXErrorCannotComplete;
        if (!atspi_component_grab_focus(component.get(), call.error())) return call.code();
        return kAXErrorSuccess;
    }
    return knownAttribute(attribute) ? kAXErrorIllegalArgument : kAXErrorAttributeUnsupported;
}

AXError AtspiElement::perform(const QString& action) {
    if (!ensureClient()) return kAXErrorAPIDisabled;
    if (paused(obj_.get())) return kAXErrorCannotComplete;
    if (action == ax::RaiseAction) {
        // Needs the process number alone: obj_ may still be empty, and no title is given, as no
        // particular window is meant.
        if (kind_ == Kind::application) {
            return workspace_.activateWindow(pid_, {}) ? kAXErrorSuccess : kAXErrorCannotComplete;
        }
        if (kind_ != Kind::object) return kAXErrorActionUnsupported;
        auto role = roleOf(obj_.get());
        if (!role.ok()) return role.error;
        if (!isWindowRole(role.value)) return kAXErrorActionUnsupported;
        return raiseWindow();
    }
    // A submenu element holds its entry's object too, but cannot be pressed; the entry itself has
    // to be.
    if (action == ax::PressAction && kind_ == Kind::object) return press(obj_.get());
    return kAXErrorActionUnsupported;
}

// Passing pid_ on keeps the number of the owning program through the whole descent, which
// processIdentifierHere prefers to the one the object reports.
AXElementRef AtspiElement::element(Kind kind, Obj obj) const {
    return std::make_shared<AtspiElement>(kind, std::move(obj), pid_, workspace_);
}

AXElementRef AtspiElement::objectElement(Obj obj) const {
    return element(Kind::object, std::move(obj));
}

// ---- system-wide --------------------------------------------------------------------------------------

AXResult AtspiElement::systemWideAttribute(const QString& attribute) {
    if (attribute == ax::Role) return {kAXErrorSuccess, QStringLiteral("AXSystemWide")};
    if (attribute != ax::FocusedUIElement) return {kAXErrorAttributeUnsupported, {}};
    const auto pid = workspace_.frontmostProcess();
    if (!pid) return {kAXErrorNoValue, {}};
    // A temporary element is enough: what it returns holds its own object reference and process
    // number. Its method is called directly because this already runs on the accessibility thread.
    AtspiElement app(Kind::application, {}, *pid, workspace_);
    return app.applicationAttribute(attribute);
}

// ---- application --------------------------------------------------------------------------------------

Obj AtspiElement::application() {
    // Only a successful lookup is kept. A program that joins the bus later is found the next time
    // it is asked for.
    if (obj_) return obj_;
    obj_ = applicationForPid(pid_);
    // A sandboxed program names its windows, and the workspace names it, by its number in its own process
    // namespace; accessibility knows it by its number here.
    if (!obj_) {
        const QList<std::int32_t> numbers = workspace_.processNumbers(pid_);
        // With pid_ 7 and the numbers 48213 and 7, the second lookup uses 48213. A first number
        // equal to pid_ would only repeat the lookup that just failed.
        if (numbers.size() > 1 && numbers.first() != pid_) obj_ = applicationForPid(numbers.first());
    }
    return obj_;
}

AXResult AtspiElement::applicationAttribute(const QString& attribute) {
    const Obj app = application();
    if (!app) {
        // The process is not on the accessibility bus (it exposes nothing, or started before
        // accessibility was switched on).
        return {kAXErrorNotImplemented, {}};
    }
    // Although a constant, the role is given only after the program was found, so a process absent
    // from the bus gets kAXErrorNotImplemented for this too.
    if (attribute == ax::Role) return {kAXErrorSuccess, QStringLiteral("AXApplication")};
    if (attribute == ax::Title) return toResult(nameOf(app.get()));
    if (attribute == ax::FocusedUIElement || attribute == ax::MenuBar) {
        const Got<Obj> found = attribute == ax::MenuBar ? menuBarOf(app) : focusedObjectOf(app);
        if (!found.ok()) return {found.error, {}};
        return {kAXErrorSuccess, objectElement(found.value)};
    }
    if (attribute == ax::Windows || attribute == ax::Children) {
        const Windows w = windowsOf(app);
        if (w.error != kAXErrorSuccess) return {w.error, {}};
        QList<AXElementRef> list;
        for (const Obj& window : w.all) list << objectElement(window);
        return {kAXErrorSuccess, list};
    }
    if (attribute == ax::FocusedWindow || attribute == ax::MainWindow) {
        const Windows w = windowsOf(app);
        if (w.error != kAXErrorSuccess) return {w.error, {}};
        if (w.active) return {kAXErrorSuccess, objectElement(w.active)};
        // Only the main window has a fallback. With no active window, a hidden A and a showing B,
        // MainWindow gives B while FocusedWindow gives kAXErrorNoValue.
        if (attribute == ax::MainWindow) {
            for (const Obj& window : w.all) {
                if (statesOf(window.get()).has(ATSPI_STATE_SHOWING))
                    return {kAXErrorSuccess, objectElement(window)};
            }
        }
        return {kAXErrorNoValue, {}};
    }
    return {knownAttribute(attribute) ? kAXErrorNoValue : kAXErrorAttributeUnsupported, {}};
}

// ---- objects ------------------------------------------------------------------------------------------

AXResult AtspiElement::objectAttribute(const QString& attribute) {
    AtspiAccessible* a = obj_.get();
    if (attribute == ax::SelectedText || attribute == ax::SelectedTextRange || attribute == ax::Value) {
        return textAttribute(a, attribute);
    }
    if (attribute == ax::Children) {
        auto role = roleOf(a);
        if (!role.ok()) return {role.error, {}};
        // GTK's menu entries hold their items directly; callers expect an entry to hold one menu that
        // holds the items.
        if (role.value == ATSPI_ROLE_MENU)
            return {kAXErrorSuccess, QList<AXElementRef>{element(Kind::submenu, obj_)}};
        auto children = listedChildrenOf(a);
        if (!children.ok()) return {children.error, {}};
        QList<AXElementRef> list;
        for (const Obj& c : children.value) list << objectElement(c);
        return {kAXErrorSuccess, list};
    }
    if (attribute == ax::Focused || attribute == ax::Main || attribute == ax::Enabled) {
        const States s = statesOf(a);
        if (s.error != kAXErrorSuccess) return {s.error, {}};
        if (attribute == ax::Focused) return {kAXErrorSuccess, s.has(ATSPI_STATE_FOCUSED)};
        if (attribute == ax::Main) return {kAXErrorSuccess, s.has(ATSPI_STATE_ACTIVE)};
        // Either state is enough: a control that is sensitive but not marked enabled reads as
        // enabled.
        return {kAXErrorSuccess, s.has(ATSPI_STATE_ENABLED) || s.has(ATSPI_STATE_SENSITIVE)};
    }
    if (attribute == ax::Title) return toResult(nameOf(a));
    if (attribute == ax::Role || attribute == ax::Subrole) return roleAttribute(attribute);
    if (attribute == ax::Identifier) {
        Call call(a);
        if (call.paused()) return {kAXErrorCannotComplete, {}};
        gchar* id = atspi_accessible_get_accessible_id(a, call.error());
        // The text is copied and the library's string freed before the error is looked at, so no
        // return path leaks it. A null string is read as empty.
        const QString value = QString::fromUtf8(id ? id : "");
        g_free(id);
        if (call.failed()) return {call.code(), {}};
        if (value.isEmpty()) return {kAXErrorNoValue, {}};
        return {kAXErrorSuccess, value};
    }
    if (attribute == ax::MenuItemCmdChar || attribute == ax::MenuItemCmdModifiers)
        return menuShortcutAttribute(a, attribute);
    return {kAXErrorAttributeUnsupported, {}};
}

AXResult AtspiElement::roleAttribute(const QString& attribute) {
    AtspiAccessible* a = obj_.get();
    auto role = roleOf(a);
    if (!role.ok()) return {role.error, {}};
    const QString name = roleName(role.value);
    AccessibleRoleFacts facts{name};
    // The role alone does not settle the name for these, so their states are asked for as well;
    // other roles are spared that call.
    if (role.value == ATSPI_ROLE_TEXT || role.value == ATSPI_ROLE_PARAGRAPH ||
        role.value == ATSPI_ROLE_DOCUMENT_FRAME) {
        const States s = statesOf(a);
        facts.multiLine = s.has(ATSPI_STATE_MULTI_LINE);
        facts.editable = s.has(ATSPI_STATE_EDITABLE);
    }
    if (role.value == ATSPI_ROLE_MENU || role.value == ATSPI_ROLE_MENU_ITEM) {
        Call call(a);
        // The library hands over a reference to the parent; adopt() takes it and gives it back
        // when the pointer goes out of scope. Without a parent the fact keeps the value it was
        // created with.
        if (Obj parent = adopt(atspi_accessible_get_parent(a, call.error()))) {
            facts.inMenuBar = roleOf(parent.get()).value == ATSPI_ROLE_MENU_BAR;
        }
    }
    const AXRoleNames names = axRoleNames(facts);
    if (attribute == ax::Role) return {kAXErrorSuccess, names.role};
    if (names.subrole.isEmpty()) return {kAXErrorNoValue, {}};
    return {kAXErrorSuccess, names.subrole};
}

// Answers for the menu level that objectAttribute puts under a menu entry. obj_ is the entry's own
// object, so the title is the entry's and the children are its items: the path runs from entry to
// AXMenu to items.
AXResult AtspiElement::submenuAttribute(const QString& attribute) {
    if (attribute == ax::Role) return {kAXErrorSuccess, QStringLiteral("AXMenu")};
    if (attribute == ax::Title) return toResult(nameOf(obj_.get()));
    if (attribute == ax::Children) {
        auto children = listedChildrenOf(obj_.get());
        if (!children.ok()) return {children.error, {}};
        QList<AXElementRef> list;
        for (const Obj& c : children.value) list << objectElement(c);
        return {kAXErrorSuccess, list};
    }
    return {kAXErrorAttributeUnsupported, {}};
}

// The window is chosen by process number and title, so both are asked for first. A missing number
// ends the attempt; a failed title does not, and title.value is passed on as it stands.
AXError AtspiElement::raiseWindow() {
    auto pid = pidOf(obj_.get());
    if (!pid.ok()) return pid.error;
    auto title = nameOf(obj_.get());
    return workspace_.activateWindow(pid.value, title.value) ? kAXErrorSuccess : kAXErrorCannotComplete;
}

}  // namespace quenmar::platform::atspi
