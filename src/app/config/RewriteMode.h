#pragma once

// The eight ways a selection can be rewritten. The raw value is the engine's "--mode" argument; the title
// is the name shown to the user.

#include "common/RawValues.h"

#include <QString>

namespace quenmar {

enum class RewriteMode {
    grammar,
    professional,
    friendly,
    concise,
    technical,
    sanitize,
    summarize,
    keyPoints
};

constexpr RawValueTable<RewriteMode, 8> rawValueTable(RewriteMode) {
    return {{{RewriteMode::grammar, "grammar"},
             {RewriteMode::professional, "professional"},
             {RewriteMode::friendly, "friendly"},
             {RewriteMode::concise, "concise"},
             {RewriteMode::technical, "technical"},
             {RewriteMode::sanitize, "sanitize"},
             {RewriteMode::summarize, "summarize"},
             {RewriteMode::keyPoints, "key-points"}}};
}

QString title(RewriteMode mode);

}  // namespace quenmar
