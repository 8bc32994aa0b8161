#include "app/engine/EngineLocation.h"

#include "app/engine/ProjectRootResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quenmar {

EngineLocation EngineLocation::forThisProgram() {
    return forProgramDirectory(QCoreApplication::applicationDirPath(), QDir::currentPath());
}

EngineLocation EngineLocation::forProgramDirectory(const QString& programDirectory,
                                                   const QString& currentDirectory) {
    EngineLocation location;
    if (!programDirectory.isEmpty()) {
        location.packagedEnginePath =
            QDir::cleanPath(programDirectory + QStringLiteral("/../libexec/quenmar/quenmar-engine"));
    }
    if (const auto root = ProjectRootResolver::resolve(programDirectory)) {
        location.projectRoot = *root;
        location.developmentRoot = true;
    } else {
        location.projectRoot = currentDirectory;
    }
    return location;
}

std::optional<QString> EngineLocation::packagedEngineExecutable() const {
    if (packagedEnginePath.isEmpty()) return std::nullopt;
    const QFileInfo info(packagedEnginePath);
    if (info.isFile() && info.isExecutable()) return info.absoluteFilePath();
    return std::nullopt;
}

Result<RewriteCommand, RewriteRunnerError> EngineLocation::command(const QStringList& arguments) const {
    if (const auto packaged = packagedEngineExecutable()) {
        return RewriteCommand{*packaged, arguments, projectRoot};
    }
    const QString script = projectRoot + QStringLiteral("/src/cli.js");
    if (!developmentRoot || !QFileInfo::exists(script)) return RewriteRunnerError::invalidProjectRoot();
    QStringList developmentArguments{QStringLiteral("node"), script};
    developmentArguments += arguments;
    return RewriteCommand{QStringLiteral("/usr/bin/env"), developmentArguments, projectRoot};
}

}  // namespace quenmar
