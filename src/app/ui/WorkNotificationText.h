#pragma once

// The body of a work notification. It never carries answer text: a status sentence, what the question was
// asked of and, when the user allows it, the start of the question.

#include "app/ui/WorkEvent.h"

#include <QString>

namespace quenmar {

struct WorkNotificationText {
    // Every notification's title.
    static inline const QString title = QStringLiteral("Quenmar");
    // The question is cut to this many characters, without an ellipsis.
    static constexpr int questionLength = 60;

    static QString body(const WorkEvent& event, bool includeQuestion);

    // Control and format characters become spaces, runs of white space one space, the ends trimmed.
    static QString cleaned(const QString& text);
};

}  // namespace quenmar
