#include "app/shell/HelperModule.h"

#include "common/HelperProgram.h"

#include <QLibrary>

namespace quenmar {

QString HelperModule::path(const char* fileName) {
    return HelperProgram::path(fileName);
}

QFunctionPointer HelperModule::function(const char* fileName, const char* functionName) {
    QLibrary module(path(fileName));
    // A loaded module stays loaded: QLibrary unloads only on an explicit unload().
    return module.load() ? module.resolve(functionName) : nullptr;
}

}  // namespace quenmar
