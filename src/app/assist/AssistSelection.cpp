#include "app/assist/AssistSelection.h"

#include "selection/QuenmarAccessibilityService.h"

namespace quenmar {

namespace {

class LibrarySelection final : public AssistSelection {
public:
    explicit LibrarySelection(std::shared_ptr<AppSelectionSession> session) : session_(std::move(session)) {}
    const AppSelectionDetails& details() const override { return session_->details(); }
    void markSubmitted() override { session_->markSubmitted(); }
    BridgeResult<void> replaceIfCurrent(const QString& text) override {
        return session_->replaceIfCurrent(text);
    }
    ReplacementWrite lastWrite() const override { return session_->lastWrite(); }
    void whenLatePasteOutcome(std::function<void(LatePaste)> handler) override {
        session_->whenLatePasteOutcome(std::move(handler));
    }

private:
    std::shared_ptr<AppSelectionSession> session_;
};

}  // namespace

std::shared_ptr<AssistSelection> librarySelection(std::shared_ptr<AppSelectionSession> session) {
    if (!session) return nullptr;
    return std::make_shared<LibrarySelection>(std::move(session));
}

AccessibilitySelectionCapture::AccessibilitySelectionCapture(
    std::shared_ptr<QuenmarAccessibilityService> service)
    : service_(std::move(service)) {}

BridgeResult<std::shared_ptr<AssistSelection>> AccessibilitySelectionCapture::capture(
    bool orChat, std::int64_t beforeLimit, std::int64_t afterLimit, bool allowClipboardFallback) {
    auto captured = orChat ? service_->captureSelectionOrChat(beforeLimit, afterLimit, allowClipboardFallback)
                           : service_->captureSelection(beforeLimit, afterLimit, allowClipboardFallback);
    if (!captured.has_value()) return captured.error();
    return librarySelection(std::move(captured.value()));
}

}  // namespace quenmar
