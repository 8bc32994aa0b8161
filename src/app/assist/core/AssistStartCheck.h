#pragma once

// The answer to "may this piece of work start now?": yes, busy (the one-at-a-time rule, with nothing more
// to say), or blocked with a message for the user.

#include <QString>

#include <optional>

namespace quenmar {

struct AssistStartCheck {
    enum class Kind { mayStart, busy, blocked };
    Kind kind = Kind::mayStart;
    QString message;  // blocked only

    static AssistStartCheck mayStart() { return {}; }
    static AssistStartCheck busy() { return {Kind::busy, {}}; }
    static AssistStartCheck blocked(QString message) { return {Kind::blocked, std::move(message)}; }

    // What a window shows before Send is pressed: none when the work may start.
    std::optional<QString> reason() const;

    bool operator==(const AssistStartCheck&) const = default;
};

}  // namespace quenmar
