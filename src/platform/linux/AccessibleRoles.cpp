/*
 * Translates the role name a Linux accessible object reports, with a few facts about the object,
 * into a macOS-style AX role and, for some, a subrole. The name is first brought to one spelling.
 * Roles that need a subrole, or that depend on the object's facts, are then decided by a chain of
 * tests whose order matters, and what is left is looked up in a fixed table that gives a role
 * alone. A name found nowhere becomes AXUnknown, so a caller gets an answer for any input.
 */
#include "platform/linux/AccessibleRoles.h"

#include <QHash>

namespace quenmar::platform {
namespace {

// Brings spellings of one role together, so that "Push_Button" and "push-button" both become "push
// button". The names compared below and the table's keys must therefore be lower case with single
// spaces, or they never match. QString lower-cases without regard to the user's locale, so a
// Turkish desktop gives the same keys.
QString normalized(QStringView name) {
    QString s = name.toString().toLower();
    s.replace(QLatin1Char('-'), QLatin1Char(' '));
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    return s;
}

// Roles that follow from the name alone. Several names may share one role, so the table cannot be
// turned round to find the original name.
const QHash<QString, QString>& plainRoles() {
    // Built on the first call and only read afterwards; C++ makes that first initialisation safe
    // when several threads arrive together.
    static const QHash<QString, QString> roles = {
        {QStringLiteral("application"), QStringLiteral("AXApplication")},
        {QStringLiteral("frame"), QStringLiteral("AXWindow")},
        {QStringLiteral("window"), QStringLiteral("AXWindow")},
        {QStringLiteral("dialog"), QStringLiteral("AXWindow")},
        {QStringLiteral("alert"), QStringLiteral("AXWindow")},
        {QStringLiteral("file chooser"), QStringLiteral("AXWindow")},
        {QStringLiteral("entry"), QStringLiteral("AXTextField")},
        {QStringLiteral("document web"), QStringLiteral("AXWebArea")},
        {QStringLiteral("document text"), QStringLiteral("AXTextArea")},
        {QStringLiteral("document email"), QStringLiteral("AXTextArea")},
        {QStringLiteral("editbar"), QStringLiteral("AXTextField")},
        {QStringLiteral("label"), QStringLiteral("AXStaticText")},
        {QStringLiteral("static"), QStringLiteral("AXStaticText")},
        {QStringLiteral("caption"), QStringLiteral("AXStaticText")},
        {QStringLiteral("heading"), QStringLiteral("AXHeading")},
        {QStringLiteral("menu bar"), QStringLiteral("AXMenuBar")},
        {QStringLiteral("popup menu"), QStringLiteral("AXMenu")},
        {QStringLiteral("menu item"), QStringLiteral("AXMenuItem")},
        {QStringLiteral("check menu item"), QStringLiteral("AXMenuItem")},
        {QStringLiteral("radio menu item"), QStringLiteral("AXMenuItem")},
        {QStringLiteral("tearoff menu item"), QStringLiteral("AXMenuItem")},
        {QStringLiteral("push button"), QStringLiteral("AXButton")},
        {QStringLiteral("button"), QStringLiteral("AXButton")},
        {QStringLiteral("toggle button"), QStringLiteral("AXCheckBox")},
        {QStringLiteral("check box"), QStringLiteral("AXCheckBox")},
        {QStringLiteral("radio button"), QStringLiteral("AXRadioButton")},
        {QStringLiteral("page tab"), QStringLiteral("AXRadioButton")},
        {QStringLiteral("page tab list"), QStringLiteral("AXTabGroup")},
        {QStringLiteral("combo box"), QStringLiteral("AXComboBox")},
        {QStringLiteral("spin button"), QStringLiteral("AXIncrementor")},
        {QStringLiteral("slider"), QStringLiteral("AXSlider")},
        {QStringLiteral("scroll bar"), QStringLiteral("AXScrollBar")},
        {QStringLiteral("scroll pane"), QStringLiteral("AXScrollArea")},
        {QStringLiteral("progress bar"), QStringLiteral("AXProgressIndicator")},
        {QStringLiteral("list"), QStringLiteral("AXList")},
        {QStringLiteral("list box"), QStringLiteral("AXList")},
        {QStringLiteral("list item"), QStringLiteral("AXGroup")},
        {QStringLiteral("table"), QStringLiteral("AXTable")},
        {QStringLiteral("tree table"), QStringLiteral("AXOutline")},
        {QStringLiteral("tree"), QStringLiteral("AXOutline")},
        {QStringLiteral("table row"), QStringLiteral("AXRow")},
        {QStringLiteral("table cell"), QStringLiteral("AXCell")},
        {QStringLiteral("column header"), QStringLiteral("AXCell")},
        {QStringLiteral("row header"), QStringLiteral("AXCell")},
        {QStringLiteral("tool bar"), QStringLiteral("AXToolbar")},
        {QStringLiteral("status bar"), QStringLiteral("AXGroup")},
        {QStringLiteral("image"), QStringLiteral("AXImage")},
        {QStringLiteral("icon"), QStringLiteral("AXImage")},
        {QStringLiteral("link"), QStringLiteral("AXLink")},
        {QStringLiteral("separator"), QStringLiteral("AXSplitter")},
        {QStringLiteral("tool tip"), QStringLiteral("AXHelpTag")},
        {QStringLiteral("panel"), QStringLiteral("AXGroup")},
        {QStringLiteral("filler"), QStringLiteral("AXGroup")},
        {QStringLiteral("section"), QStringLiteral("AXGroup")},
        {QStringLiteral("form"), QStringLiteral("AXGroup")},
        {QStringLiteral("grouping"), QStringLiteral("AXGroup")},
        {QStringLiteral("split pane"), QStringLiteral("AXSplitGroup")},
        {QStringLiteral("layered pane"), QStringLiteral("AXGroup")},
        {QStringLiteral("viewport"), QStringLiteral("AXGroup")},
        {QStringLiteral("internal frame"), QStringLiteral("AXGroup")},
        {QStringLiteral("root pane"), QStringLiteral("AXGroup")},
        {QStringLiteral("canvas"), QStringLiteral("AXGroup")},
        {QStringLiteral("embedded"), QStringLiteral("AXGroup")},
    };
    return roles;
}

}  // namespace

// One shared string for the terminal subrole, so that code recognising a terminal can compare with
// what axRoleNames puts there instead of spelling it again. The reference stays valid until the
// program's statics are destroyed.
const QString& terminalSubrole() {
    static const QString name = QStringLiteral("AXTerminal");
    return name;
}

// The first matching test wins. A new special case belongs before the table lookup, and before any
// broader test that would take its name.
AXRoleNames axRoleNames(const AccessibleRoleFacts& facts) {
    const QString name = normalized(facts.roleName);
    if (name == QLatin1String("text")) {
        // The name "text" covers both kinds of field, so only the multiLine fact separates them.
        return {facts.multiLine ? QStringLiteral("AXTextArea") : QStringLiteral("AXTextField"), {}};
    }
    // A terminal shares its role with a multi-line text area; the subrole is what tells them
    // apart, whatever multiLine and editable say.
    if (name == QLatin1String("terminal")) return {QStringLiteral("AXTextArea"), terminalSubrole()};
    if (name == QLatin1String("password text")) {
        // The role is that of an ordinary text field: a caller that must not read a password has
        // to look at the subrole.
        return {QStringLiteral("AXTextField"), QStringLiteral("AXSecureTextField")};
    }
    if (name == QLatin1String("paragraph") || name == QLatin1String("document frame")) {
        // An editable paragraph or document frame is a place to type, so it becomes a text area.
        // Otherwise a paragraph is static text and a document frame just a container.
        if (facts.editable) return {QStringLiteral("AXTextArea"), {}};
        return {
            name == QLatin1String("paragraph") ? QStringLiteral("AXStaticText") : QStringLiteral("AXGroup"),
            {}};
    }
    // GTK's menu-bar entries are "menu"s holding their items; Qt's are "menu item"s holding a popup menu.
    if (facts.inMenuBar && (name == QLatin1String("menu") || name == QLatin1String("menu item"))) {
        // Must come before the two rules for entries outside the bar: a "menu item" in the bar is
        // an AXMenuBarItem here, while one elsewhere goes on to the table and becomes an
        // AXMenuItem.
        return {QStringLiteral("AXMenuBarItem"), {}};
    }
    // Outside the bar a "menu" is treated as the entry that opens a submenu; the list of entries
    // itself arrives as "popup menu", which the table makes an AXMenu.
    if (name == QLatin1String("menu")) return {QStringLiteral("AXMenuItem"), {}};
    if (name == QLatin1String("dialog") || name == QLatin1String("alert") ||
        name == QLatin1String("file chooser")) {
        // The subrole keeps these apart from ordinary windows, which have the same role.
        return {QStringLiteral("AXWindow"), QStringLiteral("AXDialog")};
    }
    if (name == QLatin1String("frame") || name == QLatin1String("window")) {
        return {QStringLiteral("AXWindow"), QStringLiteral("AXStandardWindow")};
    }
    const auto found = plainRoles().constFind(name);
    // Both calls return the same static table, which is what makes comparing the two iterators
    // valid.
    if (found != plainRoles().constEnd()) return {*found, {}};
    return {QStringLiteral("AXUnknown"), {}};
}

}  // namespace quenmar::platform
