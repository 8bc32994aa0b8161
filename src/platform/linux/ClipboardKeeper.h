#pragma once

// On X11 the clipboard's contents live in the process that owns it: when a short-lived process that put
// the user's clipboard back (after reading a selection through it) exits, the contents would vanish. Where
// no clipboard manager takes them over, the small keeper program (quenmar-clipboard-keeper, installed
// beside the engine) keeps serving them until another application takes the clipboard or the X session
// ends, as command-line clipboard tools do. It keeps nothing of the exiting program but the contents, and
// its standard error where that is a terminal or a file, for the one line it may have to say. A
// program that ends while a paste of what it staged may still come hands it the staged contents and the
// person's own, which the keeper puts back when the paste's time is up, unless the person copied
// meanwhile; and what is left of the watch that follows (see keeper/ClipboardKeeperMain.cpp).

#include "platform/linux/ClipboardContents.h"

#include <QString>

namespace quenmar::platform {

// The keeper program: ../libexec/quenmar/quenmar-clipboard-keeper beside the running program.
QString clipboardKeeperProgram();

// A started keeper, detached from this process. `done` (a socket) reports end of file once the keeper has
// taken the clipboard or decided to leave it alone.
struct ClipboardKeeperLaunch {
    int done = -1;
    QString failure;  // why none was started
};

// Starts the keeper for `handOver` (eager data only). It takes the clipboard from `exitingOwner` (our
// window, or no owner at all once this process has gone). A copy another owner made where nobody's hand did
// (`standIn` among them: a clipboard manager that took the first contents over) is left serving where it
// stands, and the later contents take its place in their time; one the person's hand made ends it, nothing
// of ours going over it. `done` tells when it has taken the first contents (or left them where they stand);
// the later ones are its own business from then on.
ClipboardKeeperLaunch startClipboardKeeper(const x11::KeeperHandOver& handOver, unsigned long exitingOwner,
                                           unsigned long standIn = 0);

}  // namespace quenmar::platform
