#pragma once

// Runs a system tool to its end and collects what it said. Blocking: call it off the main thread (the
// quit-time relaunch check is the one exception, as it must finish before the application ends).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct InstallerToolRun {
    int status = -1;  // the exit status; -1 when the tool could not be started or did not exit normally
    std::optional<QByteArray> output;  // standard output; none when the tool could not be started
    QString error;  // standard error as UTF-8, trimmed; why it could not be started otherwise

    bool operator==(const InstallerToolRun&) const = default;
};

// Both output streams are read to their ends, so the tool cannot stall on a full pipe.
InstallerToolRun runInstallerTool(const QString& path, const QStringList& arguments);

}  // namespace quenmar
