#pragma once

// What finished while the user may have looked elsewhere: an Assist answer, a failed question, or a
// knowledge indexing run. The Assist conversations and the knowledge pane hand one to WorkNotifier.

#include "common/RawValues.h"

#include <QString>

#include <optional>

namespace quenmar {

class WorkEvent {
public:
    enum class Kind { answerReady, answerFailed, indexing };

    // How an indexing run ended.
    enum class Outcome { finished, partial, stopped, failed };
    friend constexpr RawValueTable<Outcome, 4> rawValueTable(Outcome) {
        return {{{Outcome::finished, "finished"},
                 {Outcome::partial, "partial"},
                 {Outcome::stopped, "stopped"},
                 {Outcome::failed, "failed"}}};
    }

    // The window a click on the notification brings forward.
    enum class Target { assist, knowledge };
    friend constexpr RawValueTable<Target, 2> rawValueTable(Target) {
        return {{{Target::assist, "assist"}, {Target::knowledge, "knowledge"}}};
    }

    // `askedOf` names what the question was asked of (the attached sources joined with ", "); selection
    // tasks pass neither text.
    static WorkEvent answerReady(std::optional<QString> askedOf = {}, std::optional<QString> question = {});
    static WorkEvent answerFailed(std::optional<QString> askedOf = {}, std::optional<QString> question = {});
    // `name` is the knowledge source's name.
    static WorkEvent indexing(QString name, Outcome outcome);

    Kind kind() const { return kind_; }
    // answerReady and answerFailed: what the question was asked of, and the question.
    const std::optional<QString>& askedOf() const { return first_; }
    const std::optional<QString>& question() const { return question_; }
    // indexing: the source's name and how the run ended.
    QString sourceName() const { return first_.value_or(QString()); }
    Outcome outcome() const { return outcome_; }

    Target target() const { return kind_ == Kind::indexing ? Target::knowledge : Target::assist; }

    bool operator==(const WorkEvent&) const = default;

private:
    WorkEvent(Kind kind, std::optional<QString> first, std::optional<QString> question, Outcome outcome)
        : kind_(kind), first_(std::move(first)), question_(std::move(question)), outcome_(outcome) {}

    Kind kind_;
    std::optional<QString> first_;
    std::optional<QString> question_;
    Outcome outcome_;
};

}  // namespace quenmar
