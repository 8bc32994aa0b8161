#pragma once

// Carries out one parsed bridge command over the selection service: waits the requested delay, reads
// standard input where the command needs it, prints the result.

#include "bridge/BridgeCommand.h"
#include "bridge/BridgeInputError.h"
#include "bridge/BridgeStreams.h"
#include "platform/Clock.h"
#include "selection/BridgeError.h"
#include "selection/QuenmarAccessibilityService.h"

#include <QString>

#include <variant>

namespace quenmar::bridge {

using ExecutionFailure = std::variant<BridgeError, BridgeInputError>;
QString failureMessage(const ExecutionFailure& failure);

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitNotGranted = 2;
// The replacement was written or pasted, but not seen where the selection was: what the document holds is not
// known. Nothing on standard output, what was checked on standard error; not a failure to retry.
inline constexpr int kExitUnverified = 3;

class BridgeExecution {
public:
    BridgeExecution(QuenmarAccessibilityService& service, platform::Clock& clock, BridgeStreams& streams);

    // The exit status on success (0; 2 when permission-status found no permission; 3 for a replacement not
    // seen in place); nothing has been written to standard output when it fails. A paste the target has not
    // taken yet is waited for: its outcome is the one told.
    Result<int, ExecutionFailure> execute(const BridgeCommand& command);
    // The replacement text of replace-selection when --replacement was not given; kept exactly as read.
    BridgeResult<QString> readReplacementFromStandardInput();

private:
    void wait(double delay);
    void printLine(const QString& text);
    void writeDocument(const QByteArray& bytes);
    // "replaced" for a write seen in place, or a paste the target took late; for one not seen there, what
    // was checked, and its own status.
    int reportWrite(const ReplacementWrite& write);

    QuenmarAccessibilityService& service_;
    platform::Clock& clock_;
    BridgeStreams& streams_;
};

}  // namespace quenmar::bridge
