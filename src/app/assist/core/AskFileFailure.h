#pragma once

// Why a file the user added to a conversation could not be read. The message is shown as it is, so it
// names the file wherever the reader knows it.

#include <QString>

namespace quenmar {

class AskFileFailure {
public:
    AskFileFailure(QString message) : message_(std::move(message)) {}

    // The sentence shown to the user.
    const QString& message() const { return message_; }

    bool operator==(const AskFileFailure&) const = default;

private:
    QString message_;
};

}  // namespace quenmar
