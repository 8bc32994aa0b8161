#pragma once

// Which family a Linux program belongs to (browser, code editor, terminal, Emacs, file manager), and the keys
// each family takes for copy and paste. Linux knows a program by several names: its desktop-entry id, the two
// strings of its windows' WM_CLASS and its executable's base name, each spelt in its own case, and
// differently again when it comes as a Flatpak (a reverse-DNS id) or a Snap (desktop entries named
// "<snap>_<app>"). One table answers for all of them.
//
// Adding an application family:
//
// Linux programs are matched to a `platform::ApplicationFamily` by one table (and Tk programs by their
// library).
//
// A program to an existing family:
//
// 1. src/platform/linux/ApplicationFamilies.cpp: its row in `makeMembers()` (name, family, every identity in
//    lower case: desktop-entry ids, WM_CLASS strings, executable names, Flatpak ids).
// 2. tests/platform/LinuxApplicationFamiliesTest.cpp: a case with the names the program really shows.
// 3. README.md: its name in "Programs it treats by their kind".
//
// A new family:
//
// 1. src/platform/ApplicationFamily.h: the case (and `isTerminal` if it is one).
// 2. src/platform/linux/ApplicationFamilies.cpp: its members, or (like `tk`) a mark of `ApplicationIdentity`
//    (`loadsTk`) that `X11Workspace` fills in and `applicationFamily` reads.
// 3. What asks the family, each to decide for the new case: src/selection/ShortcutSelectionPolicy.cpp
//    (whether a selection is real), src/selection/WebContentCompatibility.cpp (clipboard route),
//    src/selection/MacOSAccessibilityAdapter.cpp (`readSelection`, `notReplaceable`: a paste beside the
//    selection), src/selection/KeyboardClipboardFallback.cpp (`takesCommandKeysAsInterrupt`, `shownInEmacs`;
//    a Ctrl+C left unanswered is sent again to every family but `other`), src/platform/linux/X11KeyEvents.cpp
//    (`postKeyPress`'s copy chord). `X11Workspace` fills the family in.
// 4. Tests: LinuxApplicationFamiliesTest, the rules' tables in tests/selection/BundleTablesTest.cpp, and a
//    case in tests/app/shell/RewriteRoadTest.cpp where the rewrite road treats it differently.
// 5. README.md: the family and its programs.

#include "platform/ApplicationFamily.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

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
    // base names of the executable, of the script it runs and of the module an interpreter runs
    QStringList executables;
    // Its process has Tk's library loaded: a Tk program is known by that, since it may run under any
    // interpreter's name (python3 for tkinter programs).
    bool loadsTk = false;
};

// The family of a program, its names compared without regard to case: a terminal when any of its names
// is one's (the xterm family first), else the first name the table knows decides, desktop entries first;
// a program no name places is a Tk program where it loads Tk (a Tk program the table names, IDLE, is what
// its row says).
// A program whose names the table does not know may still be a terminal by what has its focus
// (X11Workspace asks).
ApplicationFamily applicationFamily(const ApplicationIdentity& identity);

// The top-level module a Python interpreter runs as its program, given the interpreter's arguments after
// its own name ("-m idlelib" gives "idlelib"): the program's own name, where the process is known only by
// the interpreter's. Nothing for a script, a command, or standard input.
std::optional<QString> moduleRunByPython(const QStringList& arguments);

// A key press as callers post it: a key code of the standard layout with its modifier flags (KeyEvents.h).
struct KeyChord {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// What a program of `family` is sent for a key: the shortcut chords (Command with C or V) become the
// family's own copy and paste keys; keys without Command go as they are. Nothing where the family has no
// such key and the chord would do something else there (interrupt a terminal's program, scroll Emacs).
std::optional<KeyChord> keyChordFor(ApplicationFamily family, KeyChord chord);

}  // namespace quenmar::platform
