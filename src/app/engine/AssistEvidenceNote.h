#pragma once

// The note shown under a chat answer about what it rests on: which lines of the selection or of the
// material read matched the question, and whether some results read did not all fit.

#include "app/engine/AssistChatResponsePayload.h"

#include <QString>

#include <optional>

namespace quenmar {

// The engine's own note when it gave one, else the selection note, with the sentence about results that
// did not fit when `chosenCut` is set.
std::optional<QString> evidenceNote(const AssistChatResponsePayload::Evidence& evidence);

// What the matched lines say about the answer; none when nothing was excerpted.
std::optional<QString> selectionNote(const AssistChatResponsePayload::Evidence& evidence);

}  // namespace quenmar
