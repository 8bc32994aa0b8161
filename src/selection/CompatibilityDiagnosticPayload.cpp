/*
 * Reduces a selection to lengths, flags and program names, so that neither the selected text nor
 * its context enters the report, and converts that report to and from JSON. fromJson refuses the
 * whole object when a required field fails to parse, so a caller never gets a partly filled
 * report. The keys are spelled out separately in toJson and fromJson: a field added or renamed in
 * one must change in the other to survive the round trip.
 */
#include "selection/CompatibilityDiagnosticPayload.h"

#include "common/Graphemes.h"
#include "selection/JsonFields.h"

namespace quenmar {

namespace jf = json_fields;

CompatibilityDiagnosticPayload CompatibilityDiagnosticPayload::fromSelection(
    const SelectionPayload& selection) {
    CompatibilityDiagnosticPayload p;
    p.applicationName = selection.applicationName;
    p.bundleIdentifier = selection.bundleIdentifier;
    // Judged by the text alone: an empty selection is reported as unreadable, with length 0.
    p.selectionReadable = !selection.selectedText.isEmpty();
    p.selectionLength = characterCount(selection.selectedText);
    p.selectionMethod = selection.selectionMethod;
    // Exact opposites here, but stored and parsed as two fields; fromJson does not check that they
    // agree.
    p.usesClipboardFallback = !selection.supportsDirectReplacement;
    p.supportsDirectReplacement = selection.supportsDirectReplacement;
    p.contextBeforeLength = characterCount(selection.contextBefore);
    p.contextAfterLength = characterCount(selection.contextAfter);
    return p;
}

QJsonObject CompatibilityDiagnosticPayload::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("schemaVersion"), qint64(schemaVersion));
    // An unset name leaves its key out instead of writing null, which is why fromJson parses these
    // two apart from the required fields.
    if (applicationName) o.insert(QStringLiteral("applicationName"), *applicationName);
    if (bundleIdentifier) o.insert(QStringLiteral("bundleIdentifier"), *bundleIdentifier);
    o.insert(QStringLiteral("selectionReadable"), selectionReadable);
    o.insert(QStringLiteral("selectionLength"), qint64(selectionLength));
    o.insert(QStringLiteral("selectionMethod"), selectionMethod);
    o.insert(QStringLiteral("usesClipboardFallback"), usesClipboardFallback);
    o.insert(QStringLiteral("supportsDirectReplacement"), supportsDirectReplacement);
    o.insert(QStringLiteral("contextBeforeLength"), qint64(contextBeforeLength));
    o.insert(QStringLiteral("contextAfterLength"), qint64(contextAfterLength));
    return o;
}

std::optional<CompatibilityDiagnosticPayload> CompatibilityDiagnosticPayload::fromJson(const QJsonObject& o) {
    CompatibilityDiagnosticPayload p;
    if (!jf::optionalField<QString>(o, QStringLiteral("applicationName"), jf::string, p.applicationName) ||
        !jf::optionalField<QString>(o, QStringLiteral("bundleIdentifier"), jf::string, p.bundleIdentifier)) {
        return std::nullopt;
    }
    const auto version = jsonInteger(o.value(QStringLiteral("schemaVersion")));
    const auto readable = jf::boolean(o.value(QStringLiteral("selectionReadable")));
    const auto length = jsonInteger(o.value(QStringLiteral("selectionLength")));
    const auto method = jf::string(o.value(QStringLiteral("selectionMethod")));
    const auto clipboard = jf::boolean(o.value(QStringLiteral("usesClipboardFallback")));
    const auto direct = jf::boolean(o.value(QStringLiteral("supportsDirectReplacement")));
    const auto before = jsonInteger(o.value(QStringLiteral("contextBeforeLength")));
    const auto after = jsonInteger(o.value(QStringLiteral("contextAfterLength")));
    // This tests whether each field parsed, not its value: a length of 0 or a flag of false is a
    // filled optional and passes.
    if (!version || !readable || !length || !method || !clipboard || !direct || !before || !after) {
        return std::nullopt;
    }
    // Kept as read, not compared with the default of 1, so toJson writes the same version back.
    p.schemaVersion = *version;
    p.selectionReadable = *readable;
    p.selectionLength = *length;
    p.selectionMethod = *method;
    p.usesClipboardFallback = *clipboard;
    p.supportsDirectReplacement = *direct;
    p.contextBeforeLength = *before;
    p.contextAfterLength = *after;
    return p;
}

}  // namespace quenmar
