#pragma once

// The engine's failure of an extension run: its standard error or an undecodable reply as the message, or
// the fixed text when no engine could be run at all.

#include <QString>

namespace quenmar {

class ExtensionFailure {
public:
    enum class Case { failed, engineUnavailable };

    static ExtensionFailure failed(QString message) {
        return ExtensionFailure(Case::failed, std::move(message));
    }
    static ExtensionFailure engineUnavailable() { return ExtensionFailure(Case::engineUnavailable, {}); }

    Case kind() const { return kind_; }

    // The text shown to the user: the message carried by `failed`, also when it is empty.
    QString message() const;

    bool operator==(const ExtensionFailure&) const = default;

private:
    ExtensionFailure(Case kind, QString message) : kind_(kind), message_(std::move(message)) {}

    Case kind_;
    QString message_;
};

}  // namespace quenmar
