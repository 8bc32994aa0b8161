#include "app/assist/WriteBackTexts.h"

#include "app/assistwindow/AssistWindowTexts.h"

namespace quenmar::WriteBackTexts {

std::optional<QString> checkStatus(WriteCheck check) {
    if (check == WriteCheck::notWritten || check == WriteCheck::seenInPlace) return std::nullopt;
    // The write's own sentence says what was checked; the rest says what the person can do next.
    if (isUnverified(check)) return AssistWindowTexts::uncheckedStatus(writeSentence(check));
    return AssistWindowTexts::unwrittenStatus(writeSentence(check));
}

QString offeredStatus(const ReplacementWrite& write, const std::optional<BridgeError>& error) {
    if (const auto status = checkStatus(write.check)) return *status;
    if (!error || error->kind() == BridgeError::Case::selectionChanged)
        return AssistWindowTexts::unappliedStatus;
    return AssistWindowTexts::unwrittenStatus(error->message());
}

ReplaceReport replaceReport(const ReplacementWrite& write, const std::optional<BridgeError>& error) {
    if (isUnverified(write.check)) return {ReplaceReport::Kind::notice, *checkStatus(write.check)};
    // A changed selection, or a paste the application never took, left the document as it was: its message
    // asks for the selection again, and Replace is there to try.
    if (error && (error->kind() == BridgeError::Case::selectionChanged ||
                  error->kind() == BridgeError::Case::replacementNotApplied))
        return {ReplaceReport::Kind::retry, error->message()};
    if (const auto status = checkStatus(write.check)) return {ReplaceReport::Kind::failure, *status};
    return {ReplaceReport::Kind::failure, error ? error->message() : QString()};
}

ReplaceReport lateReplaceReport(const LatePaste& late) {
    // Found in the document, in place or beside the person's text: its sentence says all there is to do.
    if (foundInDocument(late)) return {ReplaceReport::Kind::notice, latePasteSentence(late)};
    if (late.ending == LatePaste::Ending::restored && !late.targetRead)
        return {ReplaceReport::Kind::retry,
                latePasteSentence(late) + QStringLiteral(" Select the text and try again.")};
    return {ReplaceReport::Kind::notice, AssistWindowTexts::uncheckedStatus(latePasteSentence(late))};
}

}  // namespace quenmar::WriteBackTexts
