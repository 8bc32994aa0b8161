#pragma once

// What the owner hands an Assist window, written briefly: progress lines, context reports, task results.

#include "app/conversations/core/AssistProgress.h"
#include "app/engine/AssistContext.h"
#include "app/engine/AssistResult.h"

#include <QtMath>

#include <optional>

namespace quenmar::test {

inline AssistProgress progress(const QString& status, std::optional<QString> sql = {},
                               std::optional<QString> text = {}) {
    AssistProgress p;
    p.type = "progress";
    p.status = status;
    p.sql = std::move(sql);
    p.text = std::move(text);
    return p;
}

// A window of 128K tokens used to `fraction`, 40,000 tokens used.
inline AssistContext contextAt(double fraction, qint64 remaining = 12345, QString state = "ok") {
    AssistContext c;
    c.fraction = fraction;
    c.percent = qRound64(fraction * 100);
    c.used = 40000;
    c.remaining = remaining;
    c.state = std::move(state);
    c.window = "128K";
    return c;
}

inline AssistResult taskResult(AssistTask task, std::optional<QString> language = {}) {
    AssistResult result;
    result.task = task;
    result.text = "The answer.";
    result.model = "llama3";
    result.targetLanguageName = std::move(language);
    return result;
}

}  // namespace quenmar::test
