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

// Starts the keeper for `contents` (MIME type, bytes). With `replaceOwner` it takes the clipboard from
// whoever owns it (our own process, about to exit); otherwise only when nobody owns it. Returns at once.
void keepClipboardAfterExit(const QList<QPair<QString, QByteArray>>& contents, bool replaceOwner);

// Whether a clipboard manager runs that takes contents over from exiting owners.
bool clipboardManagerRuns();

}  // namespace quenmar::platform
