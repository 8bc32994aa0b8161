/*
 * Checks three translations from Linux accessibility vocabulary into the AX terms that callers
 * work with: role names, menu key bindings and the errors of failed calls. Each test calls one
 * function directly with fixed input, so no desktop or running application is involved. The tests
 * share no state and can run in any order. The first two walk tables in which a new spelling needs
 * only a new row.
 */
#include "platform/linux/AccessibleRoles.h"
#include "platform/linux/AtspiErrorCodes.h"
#include "platform/linux/MenuKeyBinding.h"

#include <gtest/gtest.h>

using namespace quenmar::platform;

namespace {

TEST(AccessibleRoles, TextRolesReadAsTheRolesCallersLookFor) {
    // The three flags decide where a role name alone is ambiguous: "text" is an area or a field by
    // multiLine, and "menu" is a menu-bar entry or an ordinary item by inMenuBar.
    struct Case {
        const char16_t* role;
        bool multiLine;
        bool editable;
        bool inMenuBar;
        const char* expectedRole;
        const char* expectedSubrole;
    };
    const Case cases[] = {
        {u"text", true, true, false, "AXTextArea", ""},
        {u"text", false, true, false, "AXTextField", ""},
        {u"entry", false, true, false, "AXTextField", ""},
        {u"password text", false, true, false, "AXTextField", "AXSecureTextField"},
        {u"document web", false, false, false, "AXWebArea", ""},
        {u"document-web", false, false, false, "AXWebArea", ""},
        {u"label", false, false, false, "AXStaticText", ""},
        {u"static", false, false, false, "AXStaticText", ""},
        {u"paragraph", true, true, false, "AXTextArea", ""},
        {u"paragraph", false, false, false, "AXStaticText", ""},
        {u"terminal", true, false, false, "AXTextArea", "AXTerminal"},
        {u"frame", false, false, false, "AXWindow", "AXStandardWindow"},
        {u"dialog", false, false, false, "AXWindow", "AXDialog"},
        {u"menu bar", false, false, false, "AXMenuBar", ""},
        {u"menu", false, false, true, "AXMenuBarItem", ""},       // GTK's menu-bar entry
        {u"menu item", false, false, true, "AXMenuBarItem", ""},  // Qt's menu-bar entry
        {u"menu", false, false, false, "AXMenuItem", ""},         // a GTK submenu entry
        {u"menu item", false, false, false, "AXMenuItem", ""},
        {u"popup menu", false, false, false, "AXMenu", ""},
        {u"push button", false, false, false, "AXButton", ""},
        {u"filler", false, false, false, "AXGroup", ""},
        {u"something new", false, false, false, "AXUnknown", ""},
    };
    for (const Case& c : cases) {
        const AXRoleNames names = axRoleNames({QStringView(c.role), c.multiLine, c.editable, c.inMenuBar});
        // The role name is added to the message because the rows share these lines and a failure
        // would not tell which one it was.
        EXPECT_EQ(names.role, QLatin1String(c.expectedRole)) << QStringView(c.role).toString().toStdString();
        EXPECT_EQ(names.subrole, QLatin1String(c.expectedSubrole))
            << QStringView(c.role).toString().toStdString();
    }
}

TEST(MenuKeyBinding, ControlPlaysTheShortcutModifiersPart) {
    struct Case {
        const char16_t* binding;
        // Empty when the binding gives no single shortcut on a character key, as for F5 or the
        // two-step "Ctrl+K, Ctrl+C".
        std::optional<MenuShortcut> expected;
    };
    // Control is the expected modifier and leaves no flag, so "Ctrl+C" has 0. A binding without it
    // gets NoCommand: "Alt+N" is Option with NoCommand. Meta takes the Control flag that is
    // thereby free.
    const Case cases[] = {
        {u"c;<Alt>e:c;<Primary>c", MenuShortcut{QStringLiteral("C"), 0}},  // GTK: mnemonic;path;accelerator
        {u"<Control>c", MenuShortcut{QStringLiteral("C"), 0}},
        {u"Ctrl+C", MenuShortcut{QStringLiteral("C"), 0}},  // Qt
        {u"f;<Alt>e:f;<Primary><Shift>f", MenuShortcut{QStringLiteral("F"), menumodifier::Shift}},
        {u"Ctrl+Shift+F", MenuShortcut{QStringLiteral("F"), menumodifier::Shift}},
        {u"Ctrl+Alt+X", MenuShortcut{QStringLiteral("X"), menumodifier::Option}},
        {u"Meta+Ctrl+K", MenuShortcut{QStringLiteral("K"), menumodifier::Control}},
        {u"Alt+N", MenuShortcut{QStringLiteral("N"), menumodifier::Option | menumodifier::NoCommand}},
        {u"Ctrl++", MenuShortcut{QStringLiteral("+"), 0}},
        {u"n;<Alt>f:n;", std::nullopt},  // a mnemonic only
        {u"F5", std::nullopt},           // not a character key
        {u"Ctrl+K, Ctrl+C", std::nullopt},
        {u"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseMenuKeyBinding(QStringView(c.binding)), c.expected)
            << QStringView(c.binding).toString().toStdString();
    }
}

TEST(AtspiErrorCodes, FailuresMapOntoTheCodesCallersReasonAbout) {
    // The arguments are the message, the time the call took and its time limit, both times in the
    // same unit.
    EXPECT_EQ(axErrorForFailedCall(u"The application no longer exists", 0.01, 0.5), kAXErrorInvalidUIElement);
    EXPECT_EQ(axErrorForFailedCall(u"org.freedesktop.DBus.Error.ServiceUnknown: gone", 0.01, 0.5),
              kAXErrorInvalidUIElement);
    // Here the message names the missing reply, and the call also used up its whole limit.
    EXPECT_EQ(axErrorForFailedCall(u"Did not receive a reply. Possible causes include", 0.5, 0.5),
              kAXErrorCannotComplete);
    EXPECT_EQ(axErrorForFailedCall(u"No such interface 'org.a11y.atspi.Text'", 0.01, 0.5),
              kAXErrorAttributeUnsupported);
    // The library answers a timeout with an empty value and no message: the time taken tells.
    EXPECT_EQ(axErrorForFailedCall(u"", 0.49, 0.5), kAXErrorCannotComplete);
    // The same empty message after 0.01 of 0.5 is no timeout, so only the general failure is left.
    EXPECT_EQ(axErrorForFailedCall(u"", 0.01, 0.5), kAXErrorFailure);
}

}  // namespace
