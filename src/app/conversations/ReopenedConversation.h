#pragma once

// A saved conversation turned back into what an Assist conversation goes on with.

#include "app/conversations/SavedConversation.h"

namespace quenmar {

struct ReopenedConversation {
    AssistSession session;
    QList<SavedTranscriptEntry> transcript;
    QStringList notes;    // shown after the transcript, in order
    QStringList systems;  // read earlier and no longer attached
    std::optional<AssistContext> context;
    QMap<QString, SavedFile> remembered;  // files used and not had back, by name
    std::optional<QString> name;
    std::optional<QString> group;
};

}  // namespace quenmar
