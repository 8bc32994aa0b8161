#pragma once

// The error of the single-shot engine requests (rewrite, assist, document summary, assist chat).

#include <QString>

namespace quenmar {

class RewriteRunnerError {
public:
    enum class Case { selectionChanged, failed, invalidProjectRoot, alreadyRunning, cancelled };

    // The rewritten text that could not be written back travels with the error.
    static RewriteRunnerError selectionChanged(QString rewrittenText) {
        return RewriteRunnerError(Case::selectionChanged, std::move(rewrittenText));
    }
    static RewriteRunnerError failed(QString message) {
        return RewriteRunnerError(Case::failed, std::move(message));
    }
    static RewriteRunnerError invalidProjectRoot() {
        return RewriteRunnerError(Case::invalidProjectRoot, {});
    }
    static RewriteRunnerError alreadyRunning() { return RewriteRunnerError(Case::alreadyRunning, {}); }
    static RewriteRunnerError cancelled() { return RewriteRunnerError(Case::cancelled, {}); }

    Case kind() const { return kind_; }
    // The rewritten text of `selectionChanged`, the message of `failed`; empty otherwise.
    const QString& payload() const { return payload_; }

    // The user-facing sentence.
    QString message() const;

    bool operator==(const RewriteRunnerError&) const = default;

private:
    RewriteRunnerError(Case kind, QString payload) : kind_(kind), payload_(std::move(payload)) {}

    Case kind_;
    QString payload_;
};

}  // namespace quenmar
