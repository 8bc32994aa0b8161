/*
 * Builds events whose unused fields hold fixed values, so the defaulted comparison stays
 * meaningful.
 */
#include "app/ui/WorkEvent.h"

namespace quenmar {

WorkEvent WorkEvent::answerReady(std::optional<QString> askedOf, std::optional<QString> question) {
    return WorkEvent(Kind::answerReady, std::move(askedOf), std::move(question), Outcome::finished);
}

WorkEvent WorkEvent::answerFailed(std::optional<QString> askedOf, std::optional<QString> question) {
    // A failed answer carries finished too: its kind tells the failure, and the outcome matters
    // for indexing alone.
    return WorkEvent(Kind::answerFailed, std::move(askedOf), std::move(question), Outcome::finished);
}

WorkEvent WorkEvent::indexing(QString name, Outcome outcome) {
    return WorkEvent(Kind::indexing, std::move(name), std::nullopt, outcome);
}

}  // namespace quenmar
