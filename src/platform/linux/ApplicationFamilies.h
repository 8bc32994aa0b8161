#pragma once

// Which family a Linux program belongs to (browser, code editor, terminal, file manager). Linux knows a
// program by several names: its desktop-entry id, the two strings of its windows' WM_CLASS and its
// executable's base name, each spelt in its own case, and differently again when it comes as a Flatpak
// (a reverse-DNS id) or a Snap (desktop entries named "<snap>_<app>"). One table answers for all of them.

#include "platform/ApplicationFamily.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quenmar::platform {

struct ApplicationFamilyMember {
    QString name;  // as people call it
    ApplicationFamily family;
    QStringList identities;  // lower case: desktop-entry ids, WM_CLASS strings, executable names
};

// Every member, grouped by family.
const QList<ApplicationFamilyMember>& applicationFamilyMembers();

// The names one program is known by.
struct ApplicationIdentity {
    QStringList desktopEntries;  // ids, with or without ".desktop"
    QStringList windowClass;     // WM_CLASS instance and class
    QStringList executables;     // base names of the executable (and of the script it runs)
};

// The family of a program, its names compared without regard to case: a terminal when any of its names
// is one's (the xterm family first), else the first name the table knows decides, desktop entries first.
// A program whose names the table does not know may still be a terminal by what has its focus
// (X11Workspace asks).
ApplicationFamily applicationFamily(const ApplicationIdentity& identity);

}  // namespace quenmar::platform
