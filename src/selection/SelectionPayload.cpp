/*
 * Turns a capture, with its range and input counters, into JSON and back. Writing leaves out
 * optional values that are not set. Reading is all or nothing: one required field that cannot be
 * read, or one malformed nested record, gives nullopt for the whole payload, so a caller never
 * sees a half-filled one.
 */
#include "selection/SelectionPayload.h"

#include "selection/JsonFields.h"

#include <limits>

namespace quenmar {

namespace jf = json_fields;

QJsonObject SelectionRangePayload::toJson() const {
    // The cast names the integer type that QJsonValue has a constructor for; std::int64_t may be a
    // different 64-bit type on some platforms and would then be ambiguous.
    return QJsonObject{{QStringLiteral("location"), qint64(location)},
                       {QStringLiteral("length"), qint64(length)}};
}

std::optional<SelectionRangePayload> SelectionRangePayload::fromJson(const QJsonObject& object) {
    const auto location = jsonInteger(object.value(QStringLiteral("location")));
    const auto length = jsonInteger(object.value(QStringLiteral("length")));
    if (!location || !length) return std::nullopt;
    return SelectionRangePayload{*location, *length};
}

// The counters are read one after another, not in one atomic step. Input that arrives between two
// calls may be missing from a counter already read, and then shows as a difference at the next
// reading.
InputActivitySnapshot InputActivitySnapshot::read(platform::InputCounters& counters) {
    InputActivitySnapshot s;
    s.keyDownCount = counters.counter(platform::InputEventType::keyDown);
    s.leftMouseDownCount = counters.counter(platform::InputEventType::leftMouseDown);
    s.rightMouseDownCount = counters.counter(platform::InputEventType::rightMouseDown);
    s.otherMouseDownCount = counters.counter(platform::InputEventType::otherMouseDown);
    return s;
}

QJsonObject InputActivitySnapshot::toJson() const {
    return QJsonObject{{QStringLiteral("keyDownCount"), qint64(keyDownCount)},
                       {QStringLiteral("leftMouseDownCount"), qint64(leftMouseDownCount)},
                       {QStringLiteral("rightMouseDownCount"), qint64(rightMouseDownCount)},
                       {QStringLiteral("otherMouseDownCount"), qint64(otherMouseDownCount)}};
}

std::optional<InputActivitySnapshot> InputActivitySnapshot::fromJson(const QJsonObject& object) {
    // The upper bound makes the narrowing casts below lossless: 4294967296 is refused here, where
    // a bare cast would turn it into 0.
    constexpr std::int64_t top = std::numeric_limits<std::uint32_t>::max();
    const auto key = jf::integerInRange(object.value(QStringLiteral("keyDownCount")), 0, top);
    const auto left = jf::integerInRange(object.value(QStringLiteral("leftMouseDownCount")), 0, top);
    const auto right = jf::integerInRange(object.value(QStringLiteral("rightMouseDownCount")), 0, top);
    const auto other = jf::integerInRange(object.value(QStringLiteral("otherMouseDownCount")), 0, top);
    if (!key || !left || !right || !other) return std::nullopt;
    return InputActivitySnapshot{static_cast<std::uint32_t>(*key), static_cast<std::uint32_t>(*left),
                                 static_cast<std::uint32_t>(*right), static_cast<std::uint32_t>(*other)};
}

QJsonObject SelectionPayload::toJson() const {
    QJsonObject object;
    if (applicationName) object.insert(QStringLiteral("applicationName"), *applicationName);
    if (bundleIdentifier) object.insert(QStringLiteral("bundleIdentifier"), *bundleIdentifier);
    object.insert(QStringLiteral("processIdentifier"), qint64(processIdentifier));
    object.insert(QStringLiteral("selectedText"), selectedText);
    object.insert(QStringLiteral("contextBefore"), contextBefore);
    object.insert(QStringLiteral("contextAfter"), contextAfter);
    // Without a range the key is left out rather than written as null; fromJson takes both forms
    // as no range.
    if (selectedRange) object.insert(QStringLiteral("selectedRange"), selectedRange->toJson());
    object.insert(QStringLiteral("inputActivity"), inputActivity.toJson());
    object.insert(QStringLiteral("supportsDirectReplacement"), supportsDirectReplacement);
    object.insert(QStringLiteral("selectionMethod"), selectionMethod);
    return object;
}

std::optional<SelectionPayload> SelectionPayload::fromJson(const QJsonObject& object) {
    SelectionPayload p;
    // An optional field goes straight into p, which stays local until the end, so a refusal
    // further down discards it.
    if (!jf::optionalField<QString>(object, QStringLiteral("applicationName"), jf::string,
                                    p.applicationName) ||
        !jf::optionalField<QString>(object, QStringLiteral("bundleIdentifier"), jf::string,
                                    p.bundleIdentifier)) {
        return std::nullopt;
    }
    // Bounded to 32 bits for the cast below: 2147483648 is refused instead of wrapping to a
    // negative process identifier.
    const auto pid = jf::integerInRange(object.value(QStringLiteral("processIdentifier")),
                                        std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max());
    const auto text = jf::string(object.value(QStringLiteral("selectedText")));
    const auto before = jf::string(object.value(QStringLiteral("contextBefore")));
    const auto after = jf::string(object.value(QStringLiteral("contextAfter")));
    const auto direct = jf::boolean(object.value(QStringLiteral("supportsDirectReplacement")));
    const auto method = jf::string(object.value(QStringLiteral("selectionMethod")));
    const QJsonValue activity = object.value(QStringLiteral("inputActivity"));
    // These tests ask whether a value was read, not what it holds, so empty strings and a false
    // flag pass. The object test comes before toObject(), which would give an empty object for any
    // other type.
    if (!pid || !text || !before || !after || !direct || !method || !activity.isObject()) return std::nullopt;
    const auto counters = InputActivitySnapshot::fromJson(activity.toObject());
    if (!counters) return std::nullopt;
    const QJsonValue range = object.value(QStringLiteral("selectedRange"));
    // An absent or null range leaves selectedRange unset and the payload is still accepted. A
    // range that is present but unreadable refuses the payload, so damaged data is not mistaken
    // for a capture without a range.
    if (!range.isUndefined() && !range.isNull()) {
        if (!range.isObject()) return std::nullopt;
        p.selectedRange = SelectionRangePayload::fromJson(range.toObject());
        if (!p.selectedRange) return std::nullopt;
    }
    p.processIdentifier = static_cast<std::int32_t>(*pid);
    p.selectedText = *text;
    p.contextBefore = *before;
    p.contextAfter = *after;
    p.inputActivity = *counters;
    p.supportsDirectReplacement = *direct;
    p.selectionMethod = *method;
    return p;
}

}  // namespace quenmar
