/*
 * Answers from the list the test fills: the front application is kept only as a pid and looked up
 * there, so an unlisted pid yields nothing.
 */
#include "support/FakeWorkspace.h"

namespace quenmar::test {

std::optional<platform::RunningApplication> FakeWorkspace::frontmostApplication() {
    ++frontmostQueries;
    if (!frontmost) return std::nullopt;
    return runningApplication(*frontmost);
}

std::optional<platform::RunningApplication> FakeWorkspace::runningApplication(std::int32_t pid) {
    for (const auto& app : applications) {
        if (app.processIdentifier == pid) return app;
    }
    return std::nullopt;
}

QList<std::int32_t> FakeWorkspace::processNumbers(std::int32_t pid) {
    return namespaces.value(pid, QList<std::int32_t>{pid});
}

bool FakeWorkspace::activate(std::int32_t pid) {
    // Recorded before the lookup, so attempts on unknown processes show up too.
    activations.append(pid);
    if (!runningApplication(pid)) return false;
    if (activateBringsToFront) frontmost = pid;
    return true;
}

void FakeWorkspace::addApplication(const platform::RunningApplication& application) {
    for (auto& app : applications) {
        if (app.processIdentifier == application.processIdentifier) {
            // Replaced in place, because the lookup returns the first match and would never reach
            // a second entry with this pid.
            app = application;
            return;
        }
    }
    applications.append(application);
}

}  // namespace quenmar::test
