/*
 * Supplies the pop-up's words for an answer length and reads the remembered length back from the
 * preferences.
 */
#include "app/assist/core/AnswerDetail.h"

namespace quenmar {

QString popUpTitle(AnswerDetail detail) {
    switch (detail) {
        case AnswerDetail::brief:
            return QStringLiteral("Brief");
        case AnswerDetail::normal:
            return QStringLiteral("Normal");
        case AnswerDetail::detailed:
            return QStringLiteral("Detailed");
    }
    // Reached just for a value outside the enumerators; with no default case, the compiler can
    // warn when a new length lacks a title.
    return {};
}

QString popUpToolTip(AnswerDetail detail) {
    switch (detail) {
        case AnswerDetail::brief:
            return QStringLiteral("Shortest useful answer. Fastest.");
        case AnswerDetail::normal:
            return QStringLiteral("Quenmar's usual answer.");
        case AnswerDetail::detailed:
            return QStringLiteral("Reasons it through. Noticeably slower.");
    }
    return {};
}

AnswerDetail storedAnswerDetail(const platform::Preferences& defaults) {
    const std::optional<QString> stored = defaults.stringValue(kAnswerDetailKey);
    // With nothing stored the choice is `detailed`, not the engine's own default, `normal`.
    if (!stored) return AnswerDetail::detailed;
    return fromRawValue<AnswerDetail>(*stored).value_or(AnswerDetail::detailed);
}

}  // namespace quenmar
