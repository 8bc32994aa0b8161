#pragma once

// Modules the program loads on first use live in the folder of its helpers (../libexec/quenmar from the
// program's own folder), in the build tree as once installed.

#include <QFunctionPointer>

namespace quenmar {

struct HelperModule {
    // The function `functionName` of the module file `fileName`, loaded once and kept for the run; null
    // when the module or the function is missing.
    static QFunctionPointer function(const char* fileName, const char* functionName);
};

}  // namespace quenmar
