#pragma once

// The eight ways a selection can be rewritten. The raw value is the engine's "--mode" argument; the title
// is the name shown to the user.

#include <QString>

#include <array>
#include <optional>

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

inline constexpr std::array<RewriteMode, 8> kAllRewriteModes{
    RewriteMode::grammar,   RewriteMode::professional, RewriteMode::friendly,  RewriteMode::concise,
    RewriteMode::technical, RewriteMode::sanitize,     RewriteMode::summarize, RewriteMode::keyPoints};

QString rawValue(RewriteMode mode);
// Exact, case-sensitive.
std::optional<RewriteMode> rewriteModeFromRawValue(const QString& raw);
QString title(RewriteMode mode);

}  // namespace quenmar
