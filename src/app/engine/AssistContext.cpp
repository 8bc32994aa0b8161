/*
 * Turns the optional figures of a chat reply into a report with every default settled, and prints
 * or stores that report. from() decides the defaults once, so usageLines and toJson can use the
 * members directly. The JSON form therefore holds the settled percent, and fromJson reads it back
 * without recomputing it.
 */
#include "app/engine/AssistContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quenmar {

namespace {

// The whole number nearest to min(1, fraction) × 100, halves away from zero. Fractions far below zero
// are held to the integer range rather than overflowing.
qint64 percentOf(double fraction) {
    // For example, 0.125 scales to 12.5 and rounds to 13, while 1.4 is capped at 1.0 and gives
    // 100. The cap also means that only the lower end of the integer range needs a check before
    // the cast.
    const double scaled = std::round(std::min(1.0, fraction) * 100.0);
    if (!(scaled >= static_cast<double>(std::numeric_limits<qint64>::min()))) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(scaled);
}

}  // namespace

AssistContext AssistContext::from(const AssistChatResponsePayload::Status& status,
                                  const std::optional<QString>& window) {
    AssistContext context;
    // A reply that says nothing about windowKnown is treated as having a known window. When it is
    // false, fraction, percent and remaining keep their zero defaults, even if the reply carried
    // values for them.
    context.windowKnown = status.windowKnown.value_or(true);
    if (context.windowKnown) {
        context.fraction = status.fraction.value_or(0);
        // A reported percent wins and is taken as it is, without the cap in percentOf. With no
        // percent and a fraction of 0.426, the result is 43.
        context.percent = status.percent ? *status.percent : percentOf(context.fraction);
        context.remaining = status.remaining.value_or(0);
    }
    context.used = status.used.value_or(0);
    context.state = status.state.value_or(QString());
    context.window = window;
    return context;
}

QStringList AssistContext::usageLines(const QLocale& locale) const {
    QStringList lines;
    lines.append(QStringLiteral("Context window  ") + window.value_or(QStringLiteral("not reported")));
    // Built before the branch because both cases print it; only a known window adds the percentage
    // and the "Left" line. The percentage uses QString::number and so, unlike the token counts,
    // ignores the locale.
    const QString usedText =
        QStringLiteral("Used            ") + locale.toString(used) + QStringLiteral(" tokens");
    if (windowKnown) {
        lines.append(usedText + QStringLiteral(" \u2014 ") + QString::number(percent) + QLatin1Char('%'));
        lines.append(QStringLiteral("Left            ") + locale.toString(remaining) +
                     QStringLiteral(" tokens"));
    } else {
        lines.append(usedText);
    }
    return lines;
}

QJsonObject AssistContext::toJson() const {
    QJsonObject object{{QStringLiteral("fraction"), fraction}, {QStringLiteral("percent"), percent},
                       {QStringLiteral("used"), used},         {QStringLiteral("remaining"), remaining},
                       {QStringLiteral("state"), state},       {QStringLiteral("windowKnown"), windowKnown}};
    recordjson::insertIfPresent(object, QStringLiteral("window"), window);
    return object;
}

std::optional<AssistContext> AssistContext::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistContext context;
    context.fraction = reader.number(QStringLiteral("fraction"));
    context.percent = reader.integer(QStringLiteral("percent"));
    context.used = reader.integer(QStringLiteral("used"));
    context.remaining = reader.integer(QStringLiteral("remaining"));
    context.state = reader.text(QStringLiteral("state"));
    context.window = reader.optionalText(QStringLiteral("window"));
    context.windowKnown = reader.flag(QStringLiteral("windowKnown"));
    if (!reader.ok()) return std::nullopt;
    return context;
}

}  // namespace quenmar
