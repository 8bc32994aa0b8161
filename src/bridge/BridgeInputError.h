#pragma once

// The bridge's own error about its standard input.

#include <QString>

namespace quenmar::bridge {

class BridgeInputError {
public:
    enum class Case { missingGuardedReplacementRequest };
    using enum Case;

    constexpr BridgeInputError(Case kind) : kind_(kind) {}

    Case kind() const { return kind_; }
    // The sentence shown to the user.
    QString message() const;

    bool operator==(const BridgeInputError&) const = default;

private:
    Case kind_;
};

}  // namespace quenmar::bridge
