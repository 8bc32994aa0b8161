#pragma once

// One element of an Assist window's transcript, as the Markdown export reads it.

#include "app/assistwindow/core/ActivityLines.h"

#include <QString>

#include <optional>

namespace quenmar {

struct TranscriptPart {
    enum class Kind { question, answer, evidence, activity, note };

    Kind kind = Kind::note;
    QString text;                            // empty for an activity
    std::optional<AssistActivity> activity;  // for an activity
    bool showingReasoning = false;           // read only for an activity

    bool operator==(const TranscriptPart&) const = default;
};

}  // namespace quenmar
