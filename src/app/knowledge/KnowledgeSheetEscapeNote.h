#pragma once

// What Escape said where it left a knowledge sheet open. It stands on the sheet's message line over the
// session's own message until the person acts again or the session has something new to say.
//
//   note_.cover(*why, session.message());
//   messageLabel->setStatus(note_.over(look.message));

#include "app/ui/StatusText.h"

#include <QString>

#include <optional>

namespace quenmar {

class KnowledgeSheetEscapeNote {
public:
    // Escape said `why` while the session's message was `sessionMessage`.
    void cover(const QString& why, const QString& sessionMessage) {
        why_ = why;
        covered_ = sessionMessage;
    }
    // The person acted again: the session's message shows again.
    void clear() { why_.reset(); }
    bool isShown() const { return why_.has_value(); }

    // The line to show for the session's message now: the note while it stands, once the session has
    // nothing new to say.
    ui::StatusText over(const ui::StatusText& session) {
        if (why_ && session.text != covered_) why_.reset();
        if (!why_) return session;
        return {*why_, ui::Tone::secondary};
    }

private:
    std::optional<QString> why_;
    QString covered_;
};

}  // namespace quenmar
