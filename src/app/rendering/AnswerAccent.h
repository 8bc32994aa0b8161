#pragma once

// Where answers get their accent colours (headings' tint, links, the reader's bars, the question bubble).
// The Assist window installs its accent palette; until then the palette's highlight serves for every role
// but links, which take the palette's link colour. Views ask again whenever they paint or convert text,
// and on the accent's announcement (AssistAccentSettings::changed) they convert again.

#include "app/assistwindow/core/AssistAccent.h"

#include <QColor>
#include <QPalette>

#include <memory>

namespace quenmar {

class AnswerAccent {
public:
    virtual ~AnswerAccent() = default;
    virtual QColor color(AssistAccentPalette::Role role, const QPalette& palette) const = 0;

    // Main thread only.
    static const AnswerAccent& installed();
    // Null puts back the default.
    static void install(std::shared_ptr<const AnswerAccent> accent);
};

}  // namespace quenmar
