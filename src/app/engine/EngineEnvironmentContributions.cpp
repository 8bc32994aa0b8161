#include "app/engine/EngineEnvironmentContributions.h"

namespace quenmar {

EnvironmentVariables EngineEnvironmentContributions::forEveryRun() const {
    return everyRun ? everyRun() : EnvironmentVariables();
}

EnvironmentVariables EngineEnvironmentContributions::forSources(const QList<AssistSource>& sources) const {
    return attachedSources ? attachedSources(sources) : EnvironmentVariables();
}

}  // namespace quenmar
