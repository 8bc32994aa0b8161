#pragma once

// The accessibility interface of other applications' user interfaces: elements, their attributes read and
// written by name, actions, and the result codes callers reason about. Shaped after what the selection
// library needs; the Linux backend answers it over AT-SPI.

#include <QList>
#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <variant>

namespace quenmar::platform {

// Result codes of accessibility calls. Callers compare against these numbers and write them to the
// diagnostic log, so the values are part of the interface.
using AXError = std::int32_t;
inline constexpr AXError kAXErrorSuccess = 0;
inline constexpr AXError kAXErrorFailure = -25200;
inline constexpr AXError kAXErrorIllegalArgument = -25201;
inline constexpr AXError kAXErrorInvalidUIElement = -25202;
inline constexpr AXError kAXErrorCannotComplete = -25204;
inline constexpr AXError kAXErrorAttributeUnsupported = -25205;
inline constexpr AXError kAXErrorActionUnsupported = -25206;
inline constexpr AXError kAXErrorNotImplemented = -25208;
inline constexpr AXError kAXErrorAPIDisabled = -25211;
inline constexpr AXError kAXErrorNoValue = -25212;
// A write changed the element's text, but what it holds now could not be proven to be either the new text or
// the old one: it is left as it is rather than undone on a guess.
inline constexpr AXError kAXErrorWriteUnconfirmed = -25290;
// A write was made, but the element's text could not be read back afterwards: what it holds is not known.
inline constexpr AXError kAXErrorWriteUnread = -25291;
// A write changed the element's text, but not where the selection was (the toolkit put it elsewhere): the
// selection stands as it was, and the text may hold the replacement at another place.
inline constexpr AXError kAXErrorWriteElsewhere = -25292;

// The "not found" location of a text range.
inline constexpr std::int64_t kNotFound = std::numeric_limits<std::int64_t>::max();

// A range of UTF-16 code units in an element's text.
struct AXTextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const AXTextRange&, const AXTextRange&) = default;
};

class AXElement;
using AXElementRef = std::shared_ptr<AXElement>;

// The value of an attribute. monostate means "the call succeeded but there is no value".
using AXValue =
    std::variant<std::monostate, QString, bool, std::int64_t, AXTextRange, AXElementRef, QList<AXElementRef>>;

// Result of an attribute read: the code, and the value when the code is kAXErrorSuccess.
struct AXResult {
    AXError error = kAXErrorSuccess;
    AXValue value;
    bool ok() const { return error == kAXErrorSuccess; }
};

// Attribute and action names used by this system.
namespace ax {
inline const QString FocusedUIElement = QStringLiteral("AXFocusedUIElement");
inline const QString SelectedText = QStringLiteral("AXSelectedText");
inline const QString SelectedTextRange = QStringLiteral("AXSelectedTextRange");
inline const QString Value = QStringLiteral("AXValue");
inline const QString FocusedWindow = QStringLiteral("AXFocusedWindow");
inline const QString MainWindow = QStringLiteral("AXMainWindow");
inline const QString Windows = QStringLiteral("AXWindows");
inline const QString Children = QStringLiteral("AXChildren");
inline const QString Focused = QStringLiteral("AXFocused");
inline const QString Main = QStringLiteral("AXMain");
inline const QString MenuBar = QStringLiteral("AXMenuBar");
inline const QString Title = QStringLiteral("AXTitle");
inline const QString MenuItemCmdChar = QStringLiteral("AXMenuItemCmdChar");
inline const QString MenuItemCmdModifiers = QStringLiteral("AXMenuItemCmdModifiers");
inline const QString Enabled = QStringLiteral("AXEnabled");
inline const QString Role = QStringLiteral("AXRole");
inline const QString Subrole = QStringLiteral("AXSubrole");
inline const QString Identifier = QStringLiteral("AXIdentifier");
inline const QString RaiseAction = QStringLiteral("AXRaise");
inline const QString PressAction = QStringLiteral("AXPress");
}  // namespace ax

// The selection (or the caret, as an empty selection) with the text around it, for texts too long to read
// whole. `before` ends where the selection begins and `after` begins where it ends.
struct AXSelectionContext {
    QString before;
    QString selected;
    QString after;
    // The selection in UTF-16 units of the whole text; absent when telling it would mean reading the text
    // before it in full.
    std::optional<AXTextRange> range;
    bool operator==(const AXSelectionContext&) const = default;
};

// One element of another application's interface (an application, a window, a text field, a menu item).
// Every call is synchronous and may block while the other application answers. Writing "AXSelectedText"
// succeeds only when the element, read again after the write, holds the new text where the selection was.
class AXElement {
public:
    virtual ~AXElement() = default;
    virtual AXResult copyAttributeValue(const QString& attribute) = 0;
    // kAXErrorSuccess with `settable` filled in, or the failure code.
    virtual AXError isAttributeSettable(const QString& attribute, bool& settable) = 0;
    virtual AXError setAttributeValue(const QString& attribute, const AXValue& value) = 0;
    virtual AXError performAction(const QString& action) = 0;
    // kAXErrorSuccess with `pid` filled in, or the failure code.
    virtual AXError processIdentifier(std::int32_t& pid) = 0;
    // The selection with up to `before` UTF-16 units of text before it and `after` after it, without
    // reading the rest of the text where the element can. By default from "AXSelectedTextRange" and
    // "AXValue".
    virtual AXError copySelectionContext(std::int64_t before, std::int64_t after, AXSelectionContext& out);
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether this process may use the accessibility interface. With `prompt`, an untrusted process
    // also asks the system to offer the user to grant it (the answer still reflects the current state).
    virtual bool isProcessTrusted(bool prompt) = 0;
    virtual AXElementRef systemWideElement() = 0;
    virtual AXElementRef applicationElement(std::int32_t pid) = 0;

    // One deadline for every call of a read, however many walks and calls it takes: from beginRead until
    // the matching endRead, a call that would start past `seconds` from the outermost beginRead fails at
    // once with kAXErrorCannotComplete, and none waits longer than what is left. A program that answers
    // slowly then costs the read no more than that. Nested reads keep the outermost deadline. The deadline
    // is the calling thread's: reads on other threads meanwhile have their own.
    virtual void beginRead(double seconds) { (void)seconds; }
    virtual void endRead() {}

    // Whether calls into the application of `pid` are answered at once that they cannot complete, for a
    // while (it ran a call out of time, or answered a read's calls late one after another): asking it again
    // in a moment gains nothing.
    virtual bool answersNothingForNow(std::int32_t pid) {
        (void)pid;
        return false;
    }
};

// beginRead and endRead around a scope.
class AccessibilityReadDeadline {
public:
    AccessibilityReadDeadline(Accessibility* accessibility, double seconds) : accessibility_(accessibility) {
        if (accessibility_) accessibility_->beginRead(seconds);
    }
    ~AccessibilityReadDeadline() {
        if (accessibility_) accessibility_->endRead();
    }
    AccessibilityReadDeadline(const AccessibilityReadDeadline&) = delete;
    AccessibilityReadDeadline& operator=(const AccessibilityReadDeadline&) = delete;

private:
    Accessibility* accessibility_;
};

}  // namespace quenmar::platform
