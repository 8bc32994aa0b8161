#pragma once

// How the roles of the desktop's accessibility interface read to callers that reason in the role names of
// the interface they were written for ("AXTextArea", "AXTextField", "AXWebArea", "AXStaticText", ...).

#include <QString>
#include <QStringView>

namespace quenmar::platform {

struct AccessibleRoleFacts {
    QStringView roleName;    // the toolkit-independent role name, e.g. "text", "password text", "menu"
    bool multiLine = false;  // the element holds several lines of text
    bool editable = false;   // its text can be edited
    bool inMenuBar = false;  // it is a direct child of a menu bar
};

struct AXRoleNames {
    QString role;
    QString subrole;  // empty when there is none
};

AXRoleNames axRoleNames(const AccessibleRoleFacts& facts);

// The subrole of a terminal's text: read like any text area, it is told apart because keys typed or
// posted there go to the program running in it.
const QString& terminalSubrole();

}  // namespace quenmar::platform
