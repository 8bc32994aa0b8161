#pragma once

// What an extension run can fail with: the engine's own failure (ExtensionFailure), or an error
// of the gateway, passed on as it is (no engine found, a required API key missing, the process could not
// be started or fed its input, or was stopped at a time or output limit).

#include "app/config/APIKeyStoreError.h"
#include "app/engine/ExtensionFailure.h"
#include "app/engine/RewriteRunnerError.h"

#include <QString>

#include <variant>

namespace quenmar {

// The process could not be started or fed its input, or was stopped at a limit.
class EngineProcessError {
public:
    EngineProcessError(QString message) : message_(std::move(message)) {}

    // The sentence shown to the user.
    const QString& message() const { return message_; }

    bool operator==(const EngineProcessError&) const = default;

private:
    QString message_;
};

class ExtensionRunError {
public:
    using Variant = std::variant<ExtensionFailure, RewriteRunnerError, APIKeyStoreError, EngineProcessError>;

    ExtensionRunError(ExtensionFailure error) : error_(std::move(error)) {}
    ExtensionRunError(RewriteRunnerError error) : error_(std::move(error)) {}
    ExtensionRunError(APIKeyStoreError error) : error_(std::move(error)) {}
    ExtensionRunError(EngineProcessError error) : error_(std::move(error)) {}

    // The text shown to the user.
    QString message() const {
        return std::visit([](const auto& error) { return QString(error.message()); }, error_);
    }

    // The engine's failure, when that is what this is.
    const ExtensionFailure* failure() const { return std::get_if<ExtensionFailure>(&error_); }
    const RewriteRunnerError* runnerError() const { return std::get_if<RewriteRunnerError>(&error_); }
    const APIKeyStoreError* keyStoreError() const { return std::get_if<APIKeyStoreError>(&error_); }
    const Variant& variant() const { return error_; }

    bool operator==(const ExtensionRunError&) const = default;

private:
    Variant error_;
};

// The earlier name, kept until the last tests that spell it move to ExtensionFailure.
using PostgresExtensionError = ExtensionFailure;

}  // namespace quenmar
