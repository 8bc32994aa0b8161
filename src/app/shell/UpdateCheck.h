#pragma once

// The version texts of this build, as About and the settings window show them.

#include "app/config/BuildInfo.h"

#include <QString>

namespace quenmar {

struct UpdateCheck {
    // The version text of the build information, else "0".
    static QString runningVersion(const BuildInfo& info = BuildInfo::main());
    // "1.4.0 (build 57 · beta · 1a2b3c4)": the version, then build, flavour and commit where present.
    static QString displayVersion(const BuildInfo& info = BuildInfo::main());
};

}  // namespace quenmar
