#pragma once

// What the areas above the gateway add to an engine's environment. The gateway knows no extension: the
// application hands these to the main runner at launch (its siblings share them), and every launch asks
// them on the engine's thread. An empty record adds nothing.

#include "app/conversations/core/AssistSource.h"
#include "app/engine/EngineEnvironment.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace quenmar {

struct EngineEnvironmentContributions {
    // The variables these contributions own: an engine never inherits them from our own environment, so
    // only the values given here reach it.
    QStringList owned = {};
    // Variables every engine run gets (settings of the extensions kept in the preferences).
    std::function<EnvironmentVariables()> everyRun = {};
    // Variables a conversation's question gets for the sources attached to it (a stored sign-in); none
    // when they need none.
    std::function<EnvironmentVariables(const QList<AssistSource>& sources)> attachedSources = {};

    // The variables of each, empty when it is not given.
    EnvironmentVariables forEveryRun() const;
    EnvironmentVariables forSources(const QList<AssistSource>& sources) const;
};

}  // namespace quenmar
