/*
 * Writes a guarded replacement request as a JSON object and reads it back, all or nothing: one
 * unreadable field gives nullopt, not a half-filled request. Bytes pass through parseStrictJson to
 * the object reader, which checks the fields before it hands anything out. The optional fields are
 * left out when they have no value, so absence survives a round trip.
 */
#include "selection/GuardedReplacementRequest.h"

#include "common/JsonRules.h"
#include "selection/JsonFields.h"

#include <limits>

namespace quenmar {

namespace jf = json_fields;

QJsonObject GuardedReplacementRequest::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("expectedText"), expectedText);
    object.insert(QStringLiteral("expectedProcessIdentifier"), qint64(expectedProcessIdentifier));
    if (expectedBundleIdentifier)
        object.insert(QStringLiteral("expectedBundleIdentifier"), *expectedBundleIdentifier);
    if (expectedSelectedRange)
        object.insert(QStringLiteral("expectedSelectedRange"), expectedSelectedRange->toJson());
    object.insert(QStringLiteral("expectedInputActivity"), expectedInputActivity.toJson());
    object.insert(QStringLiteral("replacementText"), replacementText);
    return object;
}

std::optional<GuardedReplacementRequest> GuardedReplacementRequest::fromJson(const QJsonObject& object) {
    GuardedReplacementRequest r;
    const auto text = jf::string(object.value(QStringLiteral("expectedText")));
    // These bounds keep the narrowing cast below lossless: 2147483648 is one past the highest
    // value and is refused instead of wrapping to a negative number. Zero and negative numbers
    // pass.
    const auto pid = jf::integerInRange(object.value(QStringLiteral("expectedProcessIdentifier")),
                                        std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max());
    const auto replacement = jf::string(object.value(QStringLiteral("replacementText")));
    const QJsonValue activity = object.value(QStringLiteral("expectedInputActivity"));
    // A missing key reads as an undefined value, so this one test covers missing and mistyped
    // fields alike. Empty strings are accepted.
    if (!text || !pid || !replacement || !activity.isObject()) return std::nullopt;
    const auto counters = InputActivitySnapshot::fromJson(activity.toObject());
    if (!counters) return std::nullopt;
    if (!jf::optionalField<QString>(object, QStringLiteral("expectedBundleIdentifier"), jf::string,
                                    r.expectedBundleIdentifier)) {
        return std::nullopt;
    }
    const QJsonValue range = object.value(QStringLiteral("expectedSelectedRange"));
    if (!range.isUndefined() && !range.isNull()) {
        // A malformed range fails the request: taken as absent, it would silently drop a condition
        // the sender asked for.
        if (!range.isObject()) return std::nullopt;
        r.expectedSelectedRange = SelectionRangePayload::fromJson(range.toObject());
        if (!r.expectedSelectedRange) return std::nullopt;
    }
    r.expectedText = *text;
    r.expectedProcessIdentifier = static_cast<std::int32_t>(*pid);
    r.expectedInputActivity = *counters;
    r.replacementText = *replacement;
    return r;
}

std::optional<GuardedReplacementRequest> GuardedReplacementRequest::fromJsonBytes(const QByteArray& bytes) {
    const std::optional<QJsonValue> document = parseStrictJson(bytes);
    // toObject() would turn an array or a scalar into an empty object, so the type is checked
    // first.
    if (!document || !document->isObject()) return std::nullopt;
    return fromJson(document->toObject());
}

}  // namespace quenmar
