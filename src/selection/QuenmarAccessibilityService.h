#pragma once

// The selection library's public face: captures for the application, reads, replacements and diagnostics
// for the bridge, each turned into records or JSON bytes.

#include "platform/Desktop.h"
#include "selection/AppSelectionSession.h"
#include "selection/BridgeError.h"
#include "selection/ClipboardHold.h"
#include "selection/LatePasteLook.h"
#include "selection/MacOSAccessibilityAdapter.h"
#include "selection/ReleaseScheduler.h"
#include "selection/WriteOutcome.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace quenmar {

class QuenmarAccessibilityService {
public:
    // Over the real desktop of this session (needs quenmar_platform_linux).
    QuenmarAccessibilityService();
    // Over the given desktop; the restore scheduler defaults to the real, thread-based one.
    explicit QuenmarAccessibilityService(platform::Desktop desktop,
                                         std::shared_ptr<ReleaseScheduler> releaseScheduler = nullptr);

    QuenmarAccessibilityService(const QuenmarAccessibilityService&) = delete;
    QuenmarAccessibilityService& operator=(const QuenmarAccessibilityService&) = delete;

    // Whether the process may use the accessibility interface; with `prompt` the system may offer the user
    // to grant it.
    bool hasPermission(bool prompt);

    BridgeResult<std::shared_ptr<AppSelectionSession>> captureSelection(std::int64_t beforeLimit,
                                                                        std::int64_t afterLimit,
                                                                        bool allowClipboardFallback);
    // The hot key's capture: file managers are refused and terminals need a real range.
    BridgeResult<std::shared_ptr<AppSelectionSession>> captureSelectionOrChat(std::int64_t beforeLimit,
                                                                              std::int64_t afterLimit,
                                                                              bool allowClipboardFallback);
    BridgeResult<QString> readSelectionText(std::int64_t beforeLimit, std::int64_t afterLimit);
    BridgeResult<QByteArray> readSelectionJSON(std::int64_t beforeLimit, std::int64_t afterLimit);
    // Unguarded: only the write's own last-moment comparison protects the document. `write`, when given,
    // says how far the write got and whether it was seen in place.
    BridgeResult<void> replaceCurrentSelection(const QString& replacement, std::int64_t beforeLimit,
                                               std::int64_t afterLimit, ReplacementWrite* write = nullptr);
    BridgeResult<void> replaceSelectionIfCurrent(const QByteArray& requestData, std::int64_t beforeLimit,
                                                 std::int64_t afterLimit, ReplacementWrite* write = nullptr);
    BridgeResult<QByteArray> selectionDiagnosticJSON();
    // Always measured with 500 units of context on each side.
    BridgeResult<QByteArray> compatibilityDiagnosticJSON();

    // A paste leaves the replacement on the pasteboard until its hold ends on the main thread (at most
    // ClipboardHold::kLongestHold after the paste). A process that is about to exit asks whether one is
    // pending and, if so, keeps its event loop running until it has run (or `timeoutSeconds` have passed):
    // the clipboard dies with its owner.
    bool hasPendingPasteboardRestore() const;
    void waitForPendingPasteboardRestores(double timeoutSeconds = kLongestRestoreWait);
    // What became of the last paste, where its check did not see it arrive and the clipboard kept it for a
    // late paste, with what the document shows once the hold ended (LatePasteLook, read on the calling
    // thread); nothing for any other write, or when it was not told within `timeoutSeconds`. Runs the
    // event loop meanwhile: on the main thread, the hold's end comes through it.
    std::optional<LatePaste> waitForLatePasteOutcome(const ReplacementWrite& write,
                                                     double timeoutSeconds = kLongestRestoreWait);

    // Past the longest a paste keeps the clipboard, by the restore's own minimum wait and some slack.
    static constexpr double kLongestRestoreWait = ClipboardHold::kLongestHold + 2.0;

    const std::shared_ptr<MacOSAccessibilityAdapter>& adapter() const { return adapter_; }

private:
    BridgeResult<std::shared_ptr<AppSelectionSession>> capture(std::int64_t beforeLimit,
                                                               std::int64_t afterLimit,
                                                               bool allowClipboardFallback,
                                                               SelectionPurpose purpose);

    platform::Desktop desktop_;
    std::shared_ptr<ReleaseScheduler> releaseScheduler_;
    std::shared_ptr<MacOSAccessibilityAdapter> adapter_;
};

}  // namespace quenmar
