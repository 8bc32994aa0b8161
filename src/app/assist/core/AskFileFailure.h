#pragma once

// Why a file the user added to a conversation could not be read. The message is shown as it is, so it
// names the file wherever the reader knows it.

#include <QString>

namespace quenmar {

struct AskFileFailure {
    QString message;

    bool operator==(const AskFileFailure&) const = default;

    QString description() const { return message; }
};

}  // namespace quenmar
