/*
 * Builds the fixed English sentences about embeddings out of typed records and, for a finished
 * rebuild, out of the engine's raw JSON line. The functions collect lines in a list and join them,
 * or hand the list back where the caller wants separate lines. testLines takes its policy part
 * from policyLines, while rebuildSheet and refusedSentence share one wording for kept candidates.
 * The rebuild result is read through small lookups that treat a wrongly typed member as missing,
 * so a sentence claims only what the result states outright.
 */
#include "app/knowledge/core/KnowledgeEmbeddingText.h"

#include "common/Graphemes.h"
#include "common/JsonRules.h"

#include <QJsonObject>

namespace quenmar::KnowledgeEmbeddingText {

namespace {

// What a kept candidate index is: its file, else its schema and entry in the central store.
QString candidateLabel(const std::optional<QString>& file, const std::optional<QString>& schema,
                       const std::optional<QString>& entry) {
    // A file wins even when a schema is given too. Without one, schema "kb2" and entry "docs" give
    // "schema kb2 (entry docs)", and a missing schema is shown as "?".
    if (file) return *file;
    QString label = QStringLiteral("schema ") + schema.value_or(QStringLiteral("?"));
    if (entry) label += QStringLiteral(" (entry ") + *entry + QLatin1Char(')');
    return label;
}

// Members of an untyped result object; a value of another type counts as absent.
std::optional<bool> flagAt(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // The type is tested first because toBool would turn a text or a number into false. Callers
    // compare the optional with true or false, and an empty one equals neither, so a missing flag
    // never passes for an answer.
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}
std::optional<QString> textAt(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}
QJsonObject objectAt(const QJsonObject& object, const QString& key) {
    // A missing member or one of another type becomes an empty object. Nested lookups can
    // therefore be chained without a check between them; the inner one simply finds nothing.
    return object.value(key).toObject();
}

QString destinationLine(const KnowledgeRebuildPlan::Destination& destination, const QString& name) {
    const QString question = QStringLiteral("?");
    // Tested before the copy, so a schema destination gets this wording whether or not the plan
    // also names a copy.
    if (destination.kind == QStringLiteral("postgres-schema")) {
        return QStringLiteral("Destination: schema ") + destination.schema.value_or(question) +
               QStringLiteral(" in the central store, in a new entry beside ") + name + QStringLiteral(". ") +
               name + QStringLiteral(" is bound to it only when it has been built, checked and compared.");
    }
    // A named copy means a new source is made beside the old one, so the sentence promises that
    // the old one stays. Without a copy, the last case below describes a file that is replaced in
    // place.
    if (destination.copy) {
        return QStringLiteral("Destination: a new source ") + *destination.copy + QStringLiteral(" at ") +
               destination.file.value_or(question) + QStringLiteral(". ") + name +
               QStringLiteral(" stays as it is.");
    }
    return QStringLiteral("Destination: ") + destination.file.value_or(question) +
           QStringLiteral(", replaced only when the new index is built, checked and compared.");
}

QString refusedSentence(const QJsonObject& result, const QString& name) {
    // When the rebuild was to make a copy, the first line speaks of that copy. With copy "Manuals
    // 2" and source "Manuals" it begins "Manuals 2 was NOT switched (the copy was not made).",
    // while the lines after it go on to speak of "Manuals".
    const std::optional<QString> copy =
        textAt(objectAt(result, QStringLiteral("copy")), QStringLiteral("name"));
    QStringList lines;
    lines << copy.value_or(name) + QStringLiteral(" was NOT switched") +
                 (copy ? QStringLiteral(" (the copy was not made)") : QString()) + QStringLiteral(". ") +
                 textAt(objectAt(result, QStringLiteral("refused")), QStringLiteral("text"))
                     .value_or(QStringLiteral("The new index cannot be searched."));
    lines << name + QStringLiteral(
                        " is still on its original index and can be searched as before. Nothing was "
                        "moved or changed. No setting overrides this: --accept-quality-regression "
                        "covers only the retrieval comparison.");
    const QJsonObject candidate = objectAt(result, QStringLiteral("candidate"));
    // Only an explicit true counts. If the flag is absent or false, nothing is said about a
    // candidate or about deleting one.
    if (flagAt(candidate, QStringLiteral("kept")) == true) {
        lines << QStringLiteral("The new index was kept as a candidate so that you can look at it: ") +
                     candidateLabel(textAt(candidate, QStringLiteral("file")),
                                    textAt(candidate, QStringLiteral("schema")),
                                    textAt(candidate, QStringLiteral("entry"))) +
                     QStringLiteral(". To delete it, and nothing else: ") +
                     textAt(candidate, QStringLiteral("discard"))
                         .value_or(QStringLiteral("quenmar knowledge rebuild ") + name +
                                   QStringLiteral(" --discard-candidate"));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString servicePrivacy(const std::optional<QString>& host) {
    return QStringLiteral(
               "When this service is used, passages from documents you add or rebuild, and the text of "
               "questions asked of sources indexed with it, are sent to ") +
           host.value_or(QStringLiteral("the address above")) +
           QStringLiteral(
               ". Shipped documentation and sources that use the built-in model are never sent. "
               "Saving sends nothing. Test sends sample sentences only.");
}

QStringList testLines(const KnowledgeEmbeddingTestResult& result) {
    const QString indent = QStringLiteral("  ");
    QStringList lines;
    // Each part of the report is a heading at the margin followed by its indented detail, added as
    // two separate entries. The policy entries arrive already indented from policyLines.
    lines << QStringLiteral("Service connectivity")
          << indent + (result.connectivity.ok ? QStringLiteral("OK. ") : QStringLiteral("FAILED. ")) +
                 result.connectivity.detail;
    lines << QStringLiteral("Model and revision") << indent + result.identity.detail;
    lines << QStringLiteral("Input limit")
          << indent +
                 (result.inputContract.usableForIndexing ? QStringLiteral("OK. ")
                                                         : QStringLiteral("NOT SET. ")) +
                 result.inputContract.detail;
    lines << QStringLiteral("Drift alarm") << indent + result.drift.detail;
    lines << QStringLiteral("Retrieval policy") << policyLines(result.retrievalPolicy);
    // The reason for a refusal follows the decisions as one more indented line, and is left out
    // when the policy has none.
    if (result.retrievalPolicy.refusal) lines << indent + *result.retrievalPolicy.refusal;
    // The verdict depends on validated alone, so a report can show "OK." for connectivity and
    // still end with "NOT validated." and the summary.
    lines << (result.validated ? QStringLiteral("Validated.")
                               : QStringLiteral("NOT validated. ") + result.summary);
    return lines;
}

QString embeddingColumn(const std::optional<KnowledgeEmbeddingProfile>& profile) {
    // A missing profile reads the same as one that is not remote, so the column is never empty.
    if (!profile || !profile->isRemote()) return QStringLiteral("Built-in");
    // Model "e5" with revision "0123456789ab" gives "Organization: e5 01234567". A profile without
    // a model name shows the plain word "model" instead.
    return QStringLiteral("Organization: ") + profile->model.value_or(QStringLiteral("model")) +
           QLatin1Char(' ') + leadingCharacters(profile->revision.value_or(QString()), 8);
}

QStringList policyLines(const KnowledgePolicy& policy) {
    QStringList lines;
    for (const KnowledgeDecisionState& decision : policy.decisions) {
        // The note in brackets needs both flags to be false. An optional decision that is usable
        // has no note, and neither does a required one that is not usable: that one reads
        // "required" and leaves the explanation to its text.
        lines << QStringLiteral("  ") + decision.decision + QStringLiteral(": ") +
                     (decision.required ? QStringLiteral("required") : QStringLiteral("optional")) +
                     QStringLiteral(", ") + decision.text +
                     (!decision.required && !decision.usable ? QStringLiteral(" (this decision is off)")
                                                             : QString());
    }
    return lines;
}

std::optional<QString> searchLine(const std::optional<KnowledgePolicy>& policy) {
    // No policy gives no line at all, so the caller can tell "nothing known" from both "allowed"
    // and "refused".
    if (!policy) return std::nullopt;
    if (policy->searchable) return QStringLiteral("Searching: allowed");
    return QStringLiteral("Searching: refused. ") +
           policy->refusal.value_or(QStringLiteral("A required decision is not validated."));
}

RebuildSheet rebuildSheet(const KnowledgeRebuildPlan& plan, const QString& source, const QLocale& locale) {
    QStringList lines;
    lines << QStringLiteral("What changes: ") + source + QStringLiteral(" is indexed again, from ") +
                 plan.from + QStringLiteral(" to ") + plan.to + QLatin1Char('.');
    lines << destinationLine(plan.destination, source);
    // The counts go through the locale for digit grouping: 12500 sections read "12,500" in US
    // English. The clause about seconds is left out when the plan has no estimate.
    lines << QStringLiteral("Expected work: ") + locale.toString(plan.work.sections) +
                 QStringLiteral(" sections, about ") + locale.toString(plan.work.requests) +
                 QStringLiteral(" requests") +
                 (plan.work.seconds ? QStringLiteral(", roughly ") + locale.toString(*plan.work.seconds) +
                                          QStringLiteral(" seconds")
                                    : QString()) +
                 QStringLiteral(". ") + plan.work.basis;
    // The same field picks the wording of the confirmation below. Keep the two together, so that
    // the user never ticks a sentence that contradicts this paragraph.
    lines << (plan.sendsTo ? QStringLiteral("Where the text goes: the text of every section is sent to ") +
                                 *plan.sendsTo + QLatin1Char('.')
                           : QStringLiteral("Where the text goes: nowhere. The built-in model runs on this "
                                            "computer."));
    lines << QStringLiteral("Rollback: ") + plan.rollback.how;
    lines << QStringLiteral("Resume: ") + plan.resume.text;
    // Parts the plan does not have add no entry, so the joined message has no empty paragraphs.
    if (plan.retained) lines << plan.retained->previous.text;
    if (plan.policyNote) lines << *plan.policyNote;
    // A plan without a candidate list is treated like one with an empty list. value_or returns a
    // list of its own, which the loop keeps alive until it ends.
    for (const KnowledgeRebuildPlan::Candidate& candidate :
         plan.candidates.value_or(QList<KnowledgeRebuildPlan::Candidate>())) {
        lines << QStringLiteral("A candidate from an earlier rebuild is kept: ") +
                     candidateLabel(candidate.file, candidate.schema, candidate.entry) +
                     QStringLiteral(". ") + candidate.discard;
    }
    RebuildSheet sheet;
    sheet.title = QStringLiteral("Rebuild ") + source + QStringLiteral(" with this profile?");
    // The blank line between entries makes each of them a paragraph of its own.
    sheet.message = lines.join(QStringLiteral("\n\n"));
    sheet.confirmation = plan.sendsTo
                             ? QStringLiteral("I understand that the text of every section is sent to ") +
                                   *plan.sendsTo + QStringLiteral(" and that this cannot resume.")
                             : QStringLiteral("I understand that this cannot resume.");
    return sheet;
}

ui::StatusText rebuiltSentence(const QString& result, const QString& name) {
    // The outcome is narrowed step by step: unreadable, nothing to rebuild, refused, and finally
    // switched. Each earlier case returns at once, so the lines collected further down belong to a
    // finished switch only.
    const std::optional<QJsonValue> value = parseStrictJson(result.toUtf8());
    // Without a readable result nobody knows whether the source was switched: say so, as a failure.
    if (!value || !value->isObject()) {
        return ui::StatusText::failure(
            QStringLiteral("The rebuild of ") + name +
            QStringLiteral(
                " ended without a result Quenmar could read. Its detail shows the index it uses now."));
    }
    const QJsonObject object = value->toObject();
    // Only an explicit false ends here; a result without this flag goes on to the next test.
    if (flagAt(object, QStringLiteral("rebuilt")) == false) {
        return {name + QStringLiteral(" already uses this profile, so there was nothing to rebuild."),
                ui::Tone::secondary};
    }
    // A refusal is not shown in the failure tone: the run gave a readable answer, and its text
    // says that the original index is still in use.
    if (flagAt(object, QStringLiteral("switched")) == false)
        return {refusedSentence(object, name), ui::Tone::secondary};

    QStringList lines;
    // Present when the new index went into a copy; the sentence then names both sources.
    const std::optional<QString> copiedFrom = textAt(object, QStringLiteral("copiedFrom"));
    lines << (copiedFrom ? QStringLiteral("Made ") + name + QStringLiteral(" from ") + *copiedFrom
                         : QStringLiteral("Switched ") + name) +
                 QStringLiteral(" to the new index.");
    // The hint about Roll Back and Finish appears only when the engine says outright that rolling
    // back is possible.
    if (flagAt(object, QStringLiteral("canRollBack")) == true) {
        lines << QStringLiteral(
            "The previous index is kept. Roll Back puts it back; Finish removes it. Neither is "
            "automatic.");
    }
    // Without a "retained" object the outer lookup gives an empty one, the text is then missing,
    // and no line is added.
    if (const std::optional<QString> retained =
            textAt(objectAt(object, QStringLiteral("retained")), QStringLiteral("text"))) {
        lines << *retained;
    }
    const std::optional<QString> refusal =
        textAt(objectAt(object, QStringLiteral("policy")), QStringLiteral("refusal"));
    // Both conditions are needed because the line ends by quoting the reason. The switch itself
    // still counts as done, so this is added to the sentence and does not replace it.
    if (flagAt(object, QStringLiteral("searchable")) == false && refusal) {
        lines << name + QStringLiteral(" is NOT searched with the new index yet. ") + *refusal;
    }
    return {lines.join(QLatin1Char('\n')), ui::Tone::secondary};
}

}  // namespace quenmar::KnowledgeEmbeddingText
