#include "app/assist/WriteBackTexts.h"

#include "app/assistwindow/AssistWindowTexts.h"

namespace quenmar::WriteBackTexts {

std::optional<QString> checkStatus(WriteCheck check) {
    namespace texts = AssistWindowTexts;
    switch (check) {
        case WriteCheck::terminal:
            return texts::terminalStatus;
        case WriteCheck::seenAbsent:
        case WriteCheck::pasteNotTaken:
        case WriteCheck::refused:
            return texts::notTakenStatus;
        default:
            break;
    }
    if (isUnverified(check)) {
        return bridge_text::unverifiedWrite(check) +
               QStringLiteral(
                   " Look at your document, and copy the completed result from here if it is not "
                   "there.");
    }
    return std::nullopt;
}

QString offeredStatus(const ReplacementWrite& write, const std::optional<BridgeError>& error) {
    if (const auto status = checkStatus(write.check)) return *status;
    if (!error || error->kind() == BridgeError::Case::selectionChanged)
        return AssistWindowTexts::unappliedStatus;
    return AssistWindowTexts::unwrittenStatus(error->message());
}

}  // namespace quenmar::WriteBackTexts
