#pragma once

// At quit, while an installer holding another build of this application is mounted: starts a detached
// shell watcher that opens the copy at this application's place once it is one of those builds and its
// signature verifies. The watcher outlives the application by design: it ends by opening the new copy, by
// seeing the application run again, by finding neither a matching copy nor a mounted installer, or after
// its rounds.

#include "app/shell/InstallerImage.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quenmar {

struct InstallerRelaunch {
    struct Context : InstallerContext {
        // Starts /bin/sh with the arguments; `start` by default.
        std::function<void(const QStringList&)> startShell = start;
    };

    // Blocks for the image query and the start of the shell (main thread, at termination).
    static void startIfUpdating(const Context& context);

    // The mounted volumes holding another build of the same application.
    static QList<InstallerImage> updates(
        const QByteArray& hdiutilInfo, const InstallerImage::Build& running,
        const std::function<std::optional<InstallerImage::Build>(const QString&)>& buildAt);

    // The shell's arguments: the script, its name, then every value as a positional parameter.
    static QStringList arguments(const QString& bundlePath, const QStringList& mountPoints);
    // The watcher; it quotes every expansion, so paths are never read as code.
    static const QString& script();
    // "^" and the path of the application's programs, with the pattern characters of pgrep escaped.
    static QString runningPattern(const QString& bundlePath);

    // /bin/sh with the arguments and null standard streams; returns when that shell has exited (the
    // watcher goes on in the background). A failure to start is ignored.
    static void start(const QStringList& arguments);
};

}  // namespace quenmar
