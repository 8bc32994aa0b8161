#pragma once

// What a person is told about a result written back into another program's document that does not stand
// there for sure, by what the write's own check saw. The rewrite road and the Assist window's Replace say
// the same for the same outcome.

#include "selection/BridgeError.h"
#include "selection/SelectionSnapshot.h"

#include <QString>

#include <optional>

namespace quenmar::WriteBackTexts {

// The line for what the check saw when that is why the result may not be in the document: the program did
// not take it, it is a terminal's, or it was written but could not be seen there. Nothing when the check
// has nothing of the kind to tell (seen in place, or nothing written: then the error says why).
std::optional<QString> checkStatus(WriteCheck check);

// The Assist window's line under a result offered for copying instead of standing in the document: the
// check's line, else why nothing was written.
QString offeredStatus(const ReplacementWrite& write, const std::optional<BridgeError>& error);

// What the Assist window's Replace tells after a write its check did not see in place.
struct ReplaceReport {
    enum class Kind {
        notice,   // written, but not seen where the selection was: look, and copy it if it is not there
        retry,    // nothing written, and the selection can be made again: Replace stays
        failure,  // nothing written, and trying again would meet the same refusal
    };
    Kind kind = Kind::failure;
    QString text;
};
ReplaceReport replaceReport(const ReplacementWrite& write, const std::optional<BridgeError>& error);
// What Replace tells, by the same rules, once a paste not seen yet is no longer kept on the clipboard: found
// in the document after all (in place, or beside the person's text), a notice that says so; otherwise the
// document may hold it (or someone's copy), a notice; it was never read and the person's clipboard is back,
// nothing written, and Replace may try again.
ReplaceReport lateReplaceReport(const LatePaste& late);

}  // namespace quenmar::WriteBackTexts
