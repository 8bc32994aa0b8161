#pragma once

// The error of every extension call: engine failures of extension runs, undecodable replies and the
// fixed texts of the extension family.

#include <QString>

namespace quenmar {

class PostgresExtensionError {
public:
    enum class Case { failed, engineUnavailable };

    static PostgresExtensionError failed(QString message) {
        return PostgresExtensionError(Case::failed, std::move(message));
    }
    static PostgresExtensionError engineUnavailable() {
        return PostgresExtensionError(Case::engineUnavailable, {});
    }

    Case kind() const { return kind_; }

    // The text shown to the user: the message carried by `failed`, also when it is empty.
    QString message() const;

    bool operator==(const PostgresExtensionError&) const = default;

private:
    PostgresExtensionError(Case kind, QString message) : kind_(kind), message_(std::move(message)) {}

    Case kind_;
    QString message_;
};

}  // namespace quenmar
