#pragma once

// On X11 the clipboard's contents live in the process that owns it: when a short-lived process that put
// the user's clipboard back (after reading a selection through it) exits, the contents would vanish. Where
// no clipboard manager takes them over, a small detached process keeps serving them until another
// application takes the clipboard or the X session ends, as command-line clipboard tools do.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace quenmar::platform {

// Starts the keeper for `contents` (MIME type, bytes) and returns at once. The keeper takes the clipboard
// once `exitingOwner` (our own clipboard window, closing as this process exits) no longer holds it; with
// `replaceOwner` it takes it from that window straight away. When someone else owns the clipboard by then,
// it leaves it alone.
void keepClipboardAfterExit(const QList<QPair<QString, QByteArray>>& contents, unsigned long exitingOwner,
                            bool replaceOwner);

// The window that owns the clipboard now (0 for none).
unsigned long clipboardOwner();

// Whether a clipboard manager runs that takes contents over from exiting owners.
bool clipboardManagerRuns();

}  // namespace quenmar::platform
