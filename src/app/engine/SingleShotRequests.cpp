/*
 * Runs the rewrite with write-back through the virtual overload and drops the text on success; an
 * error passes through unchanged, so selectionChanged still carries the rewritten text.
 */
#include "app/engine/SingleShotRequests.h"

namespace quenmar {

void SingleShotRequests::run(RewriteMode mode, std::shared_ptr<AppSelectionSession> selection,
                             std::function<void(Result<void, RewriteRunnerError>)> completion) {
    run(mode, std::move(selection), true,
        [completion = std::move(completion)](Result<RewrittenText, RewriteRunnerError> result) {
            if (result.has_value()) {
                completion({});
            } else {
                completion(result.error());
            }
        });
}

}  // namespace quenmar
