#pragma once

// The failure of the saved conversations: a complete sentence for the user. The store makes no other
// failure of its own, and the keeper's results carry it.

#include <QString>

namespace quenmar {

class ConversationsFailure {
public:
    explicit ConversationsFailure(QString message) : message_(std::move(message)) {}

    // The sentence shown to the user.
    const QString& message() const { return message_; }

    bool operator==(const ConversationsFailure&) const = default;

private:
    QString message_;
};

}  // namespace quenmar
