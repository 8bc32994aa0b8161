/*
 * Runs one program synchronously through QProcess and turns its end, normal or not, into a single
 * result value.
 */
#include "app/shell/InstallerTool.h"

#include <QProcess>

namespace quenmar {

InstallerToolRun runInstallerTool(const QString& path, const QStringList& arguments) {
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (!process.waitForStarted(-1)) return {-1, std::nullopt, process.errorString()};
    // QProcess keeps reading both pipes while it waits, whatever the tool writes.
    process.waitForFinished(-1);
    InstallerToolRun run;
    // After a crash exitCode() is not meaningful, so -1 stands in. The output is still collected
    // then, and a silent tool gives empty bytes, not none.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

}  // namespace quenmar
