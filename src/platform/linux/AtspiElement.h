#pragma once

// One accessibility element over AT-SPI: the system-wide element, an application (by process id), an
// object of an application's tree, or the menu a menu-bar entry opens. Answers the attributes, actions and
// writes callers ask for by name, with the result codes they reason about. "AXChildren" lists at most
// kChildrenLimit children, and none of an object that makes its children as they are asked for (a sheet
// of billions of cells): a caller's walk over them would make the application create every one.
//
// Internal to the AT-SPI backend: include only from platform/linux.

#include "platform/linux/AtspiCall.h"

namespace quenmar::platform {

class X11Workspace;

namespace atspi {

class AtspiElement final : public AXElement {
public:
    enum class Kind { systemWide, application, object, submenu };

    AtspiElement(Kind kind, Obj obj, std::int32_t pid, X11Workspace& workspace);

    AXResult copyAttributeValue(const QString& attribute) override;
    AXError isAttributeSettable(const QString& attribute, bool& settable) override;
    AXError setAttributeValue(const QString& attribute, const AXValue& value) override;
    AXError performAction(const QString& action) override;
    AXError processIdentifier(std::int32_t& pid) override;
    AXError copySelectionContext(std::int64_t before, std::int64_t after, AXSelectionContext& out) override;

private:
    AXResult copyAttributeValueHere(const QString& attribute);
    AXError isAttributeSettableHere(const QString& attribute, bool& settable);
    AXError setAttributeValueHere(const QString& attribute, const AXValue& value);
    AXError performActionHere(const QString& action);
    AXError processIdentifierHere(std::int32_t& pid);
    AXError settability(const QString& attribute, bool& settable);
    AXError set(const QString& attribute, const AXValue& value);
    AXError perform(const QString& action);

    AXElementRef element(Kind kind, Obj obj) const;
    AXElementRef objectElement(Obj obj) const;

    AXResult systemWideAttribute(const QString& attribute);
    // The application's root object on the accessibility bus; nothing when the process exposes none.
    Obj application();
    AXResult applicationAttribute(const QString& attribute);
    AXResult objectAttribute(const QString& attribute);
    AXResult roleAttribute(const QString& attribute);
    AXResult submenuAttribute(const QString& attribute);
    AXError raiseWindow();

    Kind kind_;
    Obj obj_;
    std::int32_t pid_;
    X11Workspace& workspace_;
};

}  // namespace atspi
}  // namespace quenmar::platform
