#pragma once

// One invocation of the bridge program, as parsed from its arguments.

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace quenmar::bridge {

struct PermissionStatusCommand {
    bool prompt = false;
    friend bool operator==(const PermissionStatusCommand&, const PermissionStatusCommand&) = default;
};

struct ReadSelectionCommand {
    double delay = 0;
    std::int64_t beforeLimit = 500;
    std::int64_t afterLimit = 500;
    bool json = false;
    friend bool operator==(const ReadSelectionCommand&, const ReadSelectionCommand&) = default;
};

struct ReplaceSelectionCommand {
    double delay = 0;
    std::optional<QString> replacement;  // absent: read from standard input
    std::int64_t beforeLimit = 500;
    std::int64_t afterLimit = 500;
    friend bool operator==(const ReplaceSelectionCommand&, const ReplaceSelectionCommand&) = default;
};

struct ReplaceSelectionRequestCommand {
    double delay = 0;
    std::int64_t beforeLimit = 500;
    std::int64_t afterLimit = 500;
    friend bool operator==(const ReplaceSelectionRequestCommand&,
                           const ReplaceSelectionRequestCommand&) = default;
};

struct DiagnoseSelectionCommand {
    double delay = 0;
    friend bool operator==(const DiagnoseSelectionCommand&, const DiagnoseSelectionCommand&) = default;
};

struct CompatibilityCheckCommand {
    double delay = 0;
    friend bool operator==(const CompatibilityCheckCommand&, const CompatibilityCheckCommand&) = default;
};

struct HelpCommand {
    friend bool operator==(const HelpCommand&, const HelpCommand&) = default;
};

using BridgeCommand = std::variant<PermissionStatusCommand, ReadSelectionCommand, ReplaceSelectionCommand,
                                   ReplaceSelectionRequestCommand, DiagnoseSelectionCommand,
                                   CompatibilityCheckCommand, HelpCommand>;

}  // namespace quenmar::bridge
