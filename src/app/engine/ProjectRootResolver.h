#pragma once

// Finds the development project root: the nearest folder holding "src/cli.js", searched upward from the
// program's own folder.

#include <QString>

#include <optional>

namespace quenmar {

struct ProjectRootResolver {
    // Checks the folder and up to 9 of its ancestors; none when no folder holds a readable "src/cli.js".
    static std::optional<QString> resolve(const QString& programDirectory);
};

}  // namespace quenmar
