/*
 * Converts the accessibility diagnostic to JSON and back. The payload's toJson and fromJson handle
 * the outer object and hand each entry of relevantNodes to the node's own pair, which in turn
 * leaves the selected range to SelectionRangePayload. Reading is all or nothing: a required field
 * that can't be read, or a bad nested object, makes the whole result nullopt. The key strings are
 * repeated in both directions, so a renamed key must change in both.
 */
#include "selection/AccessibilityDiagnosticPayload.h"

#include "selection/JsonFields.h"

#include <QJsonArray>

#include <limits>

namespace quenmar {

namespace jf = json_fields;

namespace {
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// The 32-bit limits are held as 64-bit values so a number can be checked at full width before it
// is narrowed.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A reader taking just the value, in the form optionalField is given below; unlike the
// integerInRange calls, it adds no limits.
std::optional<std::int64_t> anyInteger(const QJsonValue& v) {
    return jsonInteger(v);
}
}  // namespace

QJsonObject AccessibilityNodeDiagnostic::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("path"), path);
    // The qint64 cast selects QJsonValue's integer constructor; where std::int64_t is long,
    // passing it directly would be ambiguous.
    o.insert(QStringLiteral("depth"), qint64(depth));
    // An empty optional writes no key at all, which keeps "not known" apart from an empty string
    // or a zero length.
    if (role) o.insert(QStringLiteral("role"), *role);
    if (subrole) o.insert(QStringLiteral("subrole"), *subrole);
    if (identifier) o.insert(QStringLiteral("identifier"), *identifier);
    o.insert(QStringLiteral("focused"), focused);
    o.insert(QStringLiteral("selectedTextStatus"), qint64(selectedTextStatus));
    if (selectedTextLength) o.insert(QStringLiteral("selectedTextLength"), qint64(*selectedTextLength));
    if (selectedRange) o.insert(QStringLiteral("selectedRange"), selectedRange->toJson());
    if (valueLength) o.insert(QStringLiteral("valueLength"), qint64(*valueLength));
    o.insert(QStringLiteral("selectedTextSettable"), selectedTextSettable);
    o.insert(QStringLiteral("childCount"), qint64(childCount));
    return o;
}

std::optional<AccessibilityNodeDiagnostic> AccessibilityNodeDiagnostic::fromJson(const QJsonObject& o) {
    AccessibilityNodeDiagnostic n;
    const auto path = jf::string(o.value(QStringLiteral("path")));
    const auto depth = jf::integerInRange(o.value(QStringLiteral("depth")), kInt64Min, kInt64Max);
    const auto focused = jf::boolean(o.value(QStringLiteral("focused")));
    const auto status =
        jf::integerInRange(o.value(QStringLiteral("selectedTextStatus")), kInt32Min, kInt32Max);
    const auto settable = jf::boolean(o.value(QStringLiteral("selectedTextSettable")));
    const auto children = jsonInteger(o.value(QStringLiteral("childCount")));
    // These tests ask whether a value was read, not what it is: focused holding false passes,
    // while an empty optional rejects the node instead of falling back to the struct's default.
    if (!path || !depth || !focused || !status || !settable || !children) return std::nullopt;
    if (!jf::optionalField<QString>(o, QStringLiteral("role"), jf::string, n.role) ||
        !jf::optionalField<QString>(o, QStringLiteral("subrole"), jf::string, n.subrole) ||
        !jf::optionalField<QString>(o, QStringLiteral("identifier"), jf::string, n.identifier) ||
        !jf::optionalField<std::int64_t>(o, QStringLiteral("selectedTextLength"), anyInteger,
                                         n.selectedTextLength) ||
        !jf::optionalField<std::int64_t>(o, QStringLiteral("valueLength"), anyInteger, n.valueLength)) {
        return std::nullopt;
    }
    const QJsonValue range = o.value(QStringLiteral("selectedRange"));
    // A missing key and an explicit null both leave selectedRange empty; any other value that
    // isn't an object, such as a number, rejects the node.
    if (!range.isUndefined() && !range.isNull()) {
        if (!range.isObject()) return std::nullopt;
        n.selectedRange = SelectionRangePayload::fromJson(range.toObject());
        // Without this test a malformed range would pass for an absent one.
        if (!n.selectedRange) return std::nullopt;
    }
    n.path = *path;
    n.depth = *depth;
    n.focused = *focused;
    // Narrowing relies on the 32-bit limits passed when status was read: 2147483648, one above the
    // maximum, must be turned away there or the cast would change its value.
    n.selectedTextStatus = static_cast<std::int32_t>(*status);
    n.selectedTextSettable = *settable;
    n.childCount = *children;
    return n;
}

QJsonObject AccessibilityDiagnosticPayload::toJson() const {
    QJsonObject o;
    if (applicationName) o.insert(QStringLiteral("applicationName"), *applicationName);
    if (bundleIdentifier) o.insert(QStringLiteral("bundleIdentifier"), *bundleIdentifier);
    o.insert(QStringLiteral("processIdentifier"), qint64(processIdentifier));
    o.insert(QStringLiteral("scannedNodeCount"), qint64(scannedNodeCount));
    o.insert(QStringLiteral("truncated"), truncated);
    QJsonArray nodes;
    for (const auto& node : relevantNodes) nodes.append(node.toJson());
    // Written even when the list is empty, because fromJson requires an array under this key.
    o.insert(QStringLiteral("relevantNodes"), nodes);
    return o;
}

std::optional<AccessibilityDiagnosticPayload> AccessibilityDiagnosticPayload::fromJson(const QJsonObject& o) {
    AccessibilityDiagnosticPayload p;
    if (!jf::optionalField<QString>(o, QStringLiteral("applicationName"), jf::string, p.applicationName) ||
        !jf::optionalField<QString>(o, QStringLiteral("bundleIdentifier"), jf::string, p.bundleIdentifier)) {
        return std::nullopt;
    }
    const auto pid = jf::integerInRange(o.value(QStringLiteral("processIdentifier")), kInt32Min, kInt32Max);
    const auto scanned = jsonInteger(o.value(QStringLiteral("scannedNodeCount")));
    const auto truncated = jf::boolean(o.value(QStringLiteral("truncated")));
    const QJsonValue nodes = o.value(QStringLiteral("relevantNodes"));
    // A missing relevantNodes key gives an undefined value, which is not an array, so it fails
    // here; an empty array is accepted and yields no nodes.
    if (!pid || !scanned || !truncated || !nodes.isArray()) return std::nullopt;
    for (const QJsonValue& v : nodes.toArray()) {
        if (!v.isObject()) return std::nullopt;
        const auto node = AccessibilityNodeDiagnostic::fromJson(v.toObject());
        // One bad node discards the payload, including nodes already appended, so a shortened list
        // is never returned as if complete.
        if (!node) return std::nullopt;
        p.relevantNodes.append(*node);
    }
    p.processIdentifier = static_cast<std::int32_t>(*pid);
    p.scannedNodeCount = *scanned;
    p.truncated = *truncated;
    return p;
}

}  // namespace quenmar
