#include "app/shell/HelperModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace quenmar {

QFunctionPointer HelperModule::function(const char* fileName, const char* functionName) {
    // The running program's own file, also for a program reached through a link.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QLibrary module(QDir::cleanPath(QFileInfo(self).absolutePath() + QStringLiteral("/../libexec/quenmar/") +
                                    QLatin1String(fileName)));
    // A loaded module stays loaded: QLibrary unloads only on an explicit unload().
    return module.load() ? module.resolve(functionName) : nullptr;
}

}  // namespace quenmar
