#pragma once

// Modules the program loads on first use, and the programs it runs for a chore, live in the folder of its
// helpers (../libexec/quenmar from the program's own folder), in the build tree as once installed.

#include <QFunctionPointer>
#include <QString>

namespace quenmar {

struct HelperModule {
    // Where the helper file `fileName` is.
    static QString path(const char* fileName);

    // The function `functionName` of the module file `fileName`, loaded once and kept for the run; null
    // when the module or the function is missing.
    static QFunctionPointer function(const char* fileName, const char* functionName);
};

}  // namespace quenmar
