#pragma once

// Where the engine is: the packaged executable next to the program, or in development the script
// "src/cli.js" under the project root, run with node.

#include "app/engine/RewriteCommand.h"
#include "app/engine/RewriteRunnerError.h"
#include "common/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct EngineLocation {
    // Working directory of every engine process.
    QString projectRoot;
    // Whether projectRoot was found by searching upward from the program's folder. Only then may its
    // development script be run: a script that merely happens to lie under the current directory never is.
    bool developmentRoot = false;
    // Where the packaged engine is looked for; used when an executable file is there.
    QString packagedEnginePath;

    // For the running program: the packaged engine is ../libexec/quenmar/quenmar-engine relative to the
    // program's folder; the project root is searched from that folder, else the current directory.
    static EngineLocation forThisProgram();
    static EngineLocation forProgramDirectory(const QString& programDirectory,
                                              const QString& currentDirectory);

    // The packaged engine when an executable file is at packagedEnginePath.
    std::optional<QString> packagedEngineExecutable() const;

    // The command of one request; invalidProjectRoot when neither the packaged engine nor the development
    // script is there.
    Result<RewriteCommand, RewriteRunnerError> command(const QStringList& arguments) const;
};

}  // namespace quenmar
