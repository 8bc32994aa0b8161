#pragma once

// What the close prompt asks about: how many tabs go, the group they form (when a whole group closes), and
// whether a saved copy will be deleted with them.

#include <QString>

#include <optional>

namespace quenmar {

struct AssistCloseRequest {
    int tabs = 1;
    std::optional<QString> groupName;
    bool savedCopy = false;

    bool operator==(const AssistCloseRequest&) const = default;
};

}  // namespace quenmar
