#include "app/shell/HelperModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace quenmar {

QString HelperModule::path(const char* fileName) {
    // The running program's own file, also for a program reached through a link.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QDir::cleanPath(QFileInfo(self).absolutePath() + QStringLiteral("/../libexec/quenmar/") +
                           QLatin1String(fileName));
}

QFunctionPointer HelperModule::function(const char* fileName, const char* functionName) {
    QLibrary module(path(fileName));
    // A loaded module stays loaded: QLibrary unloads only on an explicit unload().
    return module.load() ? module.resolve(functionName) : nullptr;
}

}  // namespace quenmar
