#include "app/engine/ProjectRootResolver.h"

#include <QDir>
#include <QFileInfo>

namespace quenmar {

std::optional<QString> ProjectRootResolver::resolve(const QString& programDirectory) {
    if (programDirectory.isEmpty()) return std::nullopt;
    QString folder = QDir::cleanPath(QDir(programDirectory).absolutePath());
    for (int checked = 0; checked < 10; ++checked) {
        const QFileInfo script(folder + QStringLiteral("/src/cli.js"));
        if (script.isFile() && script.isReadable()) return folder;
        const QString parent = QDir::cleanPath(folder + QStringLiteral("/.."));
        if (parent == folder) break;
        folder = parent;
    }
    return std::nullopt;
}

}  // namespace quenmar
