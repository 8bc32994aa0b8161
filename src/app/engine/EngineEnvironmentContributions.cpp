#include "app/engine/EngineEnvironmentContributions.h"

#include <mutex>

namespace quenmar {
namespace {

std::mutex& installLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const EngineEnvironmentContributions>& current() {
    static std::shared_ptr<const EngineEnvironmentContributions> contributions =
        std::make_shared<EngineEnvironmentContributions>();
    return contributions;
}

}  // namespace

void EngineEnvironmentContributions::install(EngineEnvironmentContributions contributions, QObject* owner) {
    auto installing = std::make_shared<const EngineEnvironmentContributions>(std::move(contributions));
    if (owner) {
        QObject::connect(owner, &QObject::destroyed, [installed = std::weak_ptr(installing)] {
            std::lock_guard guard(installLock());
            if (current() == installed.lock()) current() = std::make_shared<EngineEnvironmentContributions>();
        });
    }
    std::lock_guard guard(installLock());
    current() = std::move(installing);
}

std::shared_ptr<const EngineEnvironmentContributions> EngineEnvironmentContributions::installed() {
    std::lock_guard guard(installLock());
    return current();
}

EnvironmentVariables EngineEnvironmentContributions::forEveryRun() {
    const auto contributions = installed();
    return contributions->everyRun ? contributions->everyRun() : EnvironmentVariables();
}

EnvironmentVariables EngineEnvironmentContributions::forSources(const QList<AssistSource>& sources) {
    const auto contributions = installed();
    return contributions->attachedSources ? contributions->attachedSources(sources) : EnvironmentVariables();
}

}  // namespace quenmar
