#include "platform/linux/AtspiErrorCodes.h"

namespace quenmar::platform {

AXError axErrorForFailedCall(QStringView message, double elapsed, double timeout) {
    const auto has = [&](const char* needle) {
        return message.contains(QLatin1String(needle), Qt::CaseInsensitive);
    };
    if (has("no longer exists") || has("UnknownObject") || has("No such object") || has("ServiceUnknown") ||
        has("was not provided by any .service files") || has("Disconnected")) {
        return kAXErrorInvalidUIElement;
    }
    if (has("NoReply") || has("Did not receive a reply") || has("Timeout") || has("timed out")) {
        return kAXErrorCannotComplete;
    }
    if (has("UnknownMethod") || has("UnknownInterface") || has("UnknownProperty") || has("No such method") ||
        has("No such interface") || has("No such property") || has("doesn't exist")) {
        return kAXErrorAttributeUnsupported;
    }
    // A call that ran into the timeout without a word: the application did not answer in time.
    if (timeout > 0 && elapsed >= timeout * 0.9) return kAXErrorCannotComplete;
    return kAXErrorFailure;
}

}  // namespace quenmar::platform
