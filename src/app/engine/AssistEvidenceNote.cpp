/*
 * Chooses the sentence that tells the user what an answer rests on. evidenceNote is the outer
 * step: it prefers the engine's note, falls back on selectionNote, and may add a sentence about
 * results that did not fit.
 */
#include "app/engine/AssistEvidenceNote.h"

#include <QLocale>

namespace quenmar {

std::optional<QString> selectionNote(const AssistChatResponsePayload::Evidence& evidence) {
    if (!evidence.excerpted) return std::nullopt;
    const QString lines = QLocale().toString(evidence.totalLines);
    const QString terms = evidence.matchedTerms.join(QStringLiteral(", "));
    const bool hasTerms = !evidence.matchedTerms.isEmpty();
    // Comparing the optional with true makes an absent flag count as false, so the selection
    // wording is the fallback.
    if (evidence.source == true) {
        if (hasTerms) {
            return QStringLiteral("Answered from the lines matching ") + terms + QStringLiteral(" in the ") +
                   lines + QStringLiteral(" lines Quenmar read.");
        }
        // Reached only without matched terms. The engine picked the lines itself, so the "start
        // and end only" sentence below would be untrue.
        if (evidence.chosen == true) return std::nullopt;
        return QStringLiteral("Nothing in the ") + lines +
               QStringLiteral(
                   " lines Quenmar read matched that question, so the answer is based on their start and "
                   "end only.");
    }
    if (hasTerms) {
        return QStringLiteral("Answered from the lines matching ") + terms + QStringLiteral(" in a ") +
               lines + QStringLiteral(" line selection.");
    }
    return QStringLiteral("Nothing in the ") + lines +
           QStringLiteral(
               " line selection matched that question, so the answer is based on its start and end only.");
}

std::optional<QString> evidenceNote(const AssistChatResponsePayload::Evidence& evidence) {
    // The engine's note is returned alone, without the chosenCut sentence. An empty one is passed
    // over.
    if (evidence.excerpted && evidence.note && !evidence.note->isEmpty()) return evidence.note;
    std::optional<QString> note = selectionNote(evidence);
    if (!evidence.excerpted && !note) return std::nullopt;
    if (evidence.chosenCut == true) {
        const QString cut = QStringLiteral(
            "Some results read for this question did not all fit; the answer rests on the latest of them.");
        // The note can be missing here when the engine chose the lines; the sentence then stands
        // alone.
        note = note ? *note + QLatin1Char(' ') + cut : cut;
    }
    return note;
}

}  // namespace quenmar
