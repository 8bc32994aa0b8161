#pragma once

// FakeWorkspace: the running applications and which one is in front, set by the test.
//
//   workspace.addApplication({42, "com.example.Editor", "Editor"});
//   workspace.frontmost = 42;            // or std::nullopt for "nothing in front"
//
//   workspace.namespaces[42] = {4711, 42};   // 42 runs sandboxed; this process knows it as 4711
//
//
// activate(pid) records the pid and, when `activateBringsToFront` is set, makes it frontmost.

#include "platform/Workspace.h"

#include <QList>
#include <QMap>

#include <optional>

namespace quenmar::test {

class FakeWorkspace final : public platform::Workspace {
public:
    std::optional<platform::RunningApplication> frontmostApplication() override;
    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override;
    bool activate(std::int32_t pid) override;
    // `namespaces` where set for the process, else the process by its one number.
    QList<std::int32_t> processNumbers(std::int32_t pid) override;

    void addApplication(const platform::RunningApplication& application);

    QList<platform::RunningApplication> applications;
    std::optional<std::int32_t> frontmost;
    QList<std::int32_t> activations;
    bool activateBringsToFront = true;
    // A sandboxed application's numbers, outermost first (its workspace number is its innermost).
    QMap<std::int32_t, QList<std::int32_t>> namespaces;
    int frontmostQueries = 0;
};

}  // namespace quenmar::test
