#pragma once

// The records that carry one captured selection out of the library: the selection itself, its range and
// the input counters read with it.

#include "platform/KeyEvents.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar {

// A range of UTF-16 units in an element's full value.
struct SelectionRangePayload {
    std::int64_t location = 0;
    std::int64_t length = 0;

    friend bool operator==(const SelectionRangePayload&, const SelectionRangePayload&) = default;
    QJsonObject toJson() const;
    static std::optional<SelectionRangePayload> fromJson(const QJsonObject& object);
};

// The desktop's counters of key presses and mouse-button presses. Any input between two readings makes them
// differ.
struct InputActivitySnapshot {
    std::uint32_t keyDownCount = 0;
    std::uint32_t leftMouseDownCount = 0;
    std::uint32_t rightMouseDownCount = 0;
    std::uint32_t otherMouseDownCount = 0;

    // Reads the four counters now, in the order key-down, left, right and other mouse-down.
    static InputActivitySnapshot read(platform::InputCounters& counters);

    friend bool operator==(const InputActivitySnapshot&, const InputActivitySnapshot&) = default;
    QJsonObject toJson() const;
    static std::optional<InputActivitySnapshot> fromJson(const QJsonObject& object);
};

namespace selection_method {
inline const QString accessibility = QStringLiteral("accessibility");
inline const QString keyboardClipboardFallback = QStringLiteral("keyboardClipboardFallback");
}  // namespace selection_method

struct SelectionPayload {
    std::optional<QString> applicationName;
    std::optional<QString> bundleIdentifier;
    std::int32_t processIdentifier = 0;
    QString selectedText;
    QString contextBefore;
    QString contextAfter;
    std::optional<SelectionRangePayload> selectedRange;
    InputActivitySnapshot inputActivity;
    bool supportsDirectReplacement = false;
    QString selectionMethod;

    friend bool operator==(const SelectionPayload&, const SelectionPayload&) = default;
    QJsonObject toJson() const;
    static std::optional<SelectionPayload> fromJson(const QJsonObject& object);
};

}  // namespace quenmar
