#include "app/engine/RewriteRunnerError.h"

namespace quenmar {

QString RewriteRunnerError::message() const {
    switch (kind_) {
        case Case::selectionChanged:
            return QStringLiteral(
                "The original selection changed while Quenmar was working, so your document was left "
                "untouched.");
        case Case::failed:
            return payload_.isEmpty() ? QStringLiteral("The rewrite failed.") : payload_;
        case Case::invalidProjectRoot:
            return QStringLiteral(
                "Quenmar could not find its rewrite engine. Rebuild the development app or reinstall the "
                "packaged "
                "application.");
        case Case::alreadyRunning:
            return QStringLiteral(
                "Another Quenmar request is already in progress. Please wait for it to finish.");
        case Case::cancelled:
            return QStringLiteral("Document summarization was cancelled.");
    }
    return payload_;
}

}  // namespace quenmar
