#pragma once

// A selection captured in another application, as the selection tasks and Replace use it, and the capture
// that makes one. The selection library stands behind both (AccessibilitySelectionCapture); tests use
// fakes. Everything runs on the caller's thread, here the main thread.

#include "selection/AppSelectionSession.h"
#include "selection/BridgeError.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace quenmar {

class QuenmarAccessibilityService;

class AssistSelection {
public:
    virtual ~AssistSelection() = default;
    virtual const AppSelectionDetails& details() const = 0;
    // Input made before now no longer counts against the guard of the replacement.
    virtual void markSubmitted() = 0;
    // Writes the text over the selection only when the guard confirms it is unchanged.
    virtual BridgeResult<void> replaceIfCurrent(const QString& text) = 0;
    // How far the last replaceIfCurrent got and what its check saw: a success may be unverified.
    virtual ReplacementWrite lastWrite() const = 0;
    // For a last write whose paste was not seen and which the clipboard kept for a late paste: `handler`
    // learns once what became of it, on whichever thread learns it. Nothing for any other write, nor for a
    // selection whose writes are never late.
    virtual void whenLatePasteOutcome(std::function<void(LatePaste)>) {}
};

class SelectionCapturing {
public:
    virtual ~SelectionCapturing() = default;
    // `orChat`: the capture of entries that may fall back to a chat (file managers refused, terminals need
    // a real range).
    virtual BridgeResult<std::shared_ptr<AssistSelection>> capture(bool orChat, std::int64_t beforeLimit,
                                                                   std::int64_t afterLimit,
                                                                   bool allowClipboardFallback) = 0;
};

// A selection the selection library captured, as the tasks and Replace use it.
std::shared_ptr<AssistSelection> librarySelection(std::shared_ptr<AppSelectionSession> session);

// The selection library's capture, through the given service.
class AccessibilitySelectionCapture final : public SelectionCapturing {
public:
    explicit AccessibilitySelectionCapture(std::shared_ptr<QuenmarAccessibilityService> service);
    BridgeResult<std::shared_ptr<AssistSelection>> capture(bool orChat, std::int64_t beforeLimit,
                                                           std::int64_t afterLimit,
                                                           bool allowClipboardFallback) override;

private:
    std::shared_ptr<QuenmarAccessibilityService> service_;
};

}  // namespace quenmar
