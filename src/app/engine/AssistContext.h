#pragma once

// The context-window use of one answer, and the lines the Assist window prints about it.

#include "app/engine/AssistChatResponsePayload.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistContext {
    double fraction = 0;  // share of the window used (1.0 = full)
    qint64 percent = 0;
    qint64 used = 0;
    qint64 remaining = 0;
    QString state;                  // the engine's state word ("full" and "compact" matter to the window)
    std::optional<QString> window;  // the engine's description of the window
    bool windowKnown = true;

    bool operator==(const AssistContext&) const = default;

    // Without a known window only `used`, `state` and `window` carry anything.
    static AssistContext from(const AssistChatResponsePayload::Status& status,
                              const std::optional<QString>& window);

    // Two or three lines, each label padded to 16 characters; numbers grouped as the locale does.
    QStringList usageLines(const QLocale& locale = QLocale()) const;

    // Saved conversations keep the report field for field under the field names.
    QJsonObject toJson() const;
    static std::optional<AssistContext> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
