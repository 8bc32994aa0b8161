#pragma once

// What the areas above the gateway add to an engine's environment. The gateway knows no extension: the
// application installs these once at launch, and every launch asks them on the engine's thread. Nothing
// is added while none are installed.

#include "app/engine/EngineEnvironment.h"
#include "app/extensions/core/AssistSource.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace quenmar {

struct EngineEnvironmentContributions {
    // Variables every engine run gets (settings of the extensions kept in the preferences).
    std::function<EnvironmentVariables()> everyRun = {};
    // Variables a conversation's question gets for the sources attached to it (a stored sign-in); none
    // when they need none.
    std::function<EnvironmentVariables(const QList<AssistSource>& sources)> attachedSources = {};

    // Replaces the installed contributions; an empty record takes them back. With an owner they are
    // taken back when it is destroyed (unless others were installed since), so that nothing they hold
    // outlives it. Any thread.
    static void install(EngineEnvironmentContributions contributions, QObject* owner = nullptr);
    // What is installed now; a launch keeps the copy it was given.
    static std::shared_ptr<const EngineEnvironmentContributions> installed();

    // The variables of each, empty when it is not installed.
    static EnvironmentVariables forEveryRun();
    static EnvironmentVariables forSources(const QList<AssistSource>& sources);
};

}  // namespace quenmar
