#pragma once

// The selection a selection task (explain, draft a reply, translate) runs on, kept with the task so that
// the same task can run again on the same selection.

#include <QString>

namespace quenmar {

struct AssistRequest {
    QString selectedText;
    QString contextBefore;
    QString contextAfter;

    bool operator==(const AssistRequest&) const = default;
};

}  // namespace quenmar
