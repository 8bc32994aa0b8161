#include "app/knowledge/views/KnowledgeSheetExits.h"

#include "app/ui/views/AccessibleAnnouncement.h"
#include "app/ui/views/TonedLabel.h"

namespace quenmar {

void KnowledgeSheetExits::escape(const std::optional<QString>& why, const QString& message,
                                 const std::function<void()>& sync, const std::function<void()>& close) {
    if (!why) {
        close();
        return;
    }
    // Told at every press: a line that keeps its text is not told to a reader again by itself.
    const bool again = note_.isShown() && messageLine_.wholeText() == *why;
    note_.cover(*why, message);
    sync();
    if (again) ui::announceResult(messageLine_);
}

void KnowledgeSheetExits::close(const std::optional<ui::Alert>& question, std::function<bool()> mayClose,
                                std::function<void()> close) {
    if (asking_) return;
    if (!question) {
        close();
        return;
    }
    asking_ = true;
    dialogs_.beginAlertSheet(*question, sheet_.data(),
                             [this, sheet = sheet_, mayClose = std::move(mayClose),
                              close = std::move(close)](ui::AlertAnswer answer) {
                                 // The sheet went meanwhile (Quit): nothing is left to close.
                                 if (!sheet) return;
                                 asking_ = false;
                                 if (answer == 0 && mayClose()) close();
                             });
}

}  // namespace quenmar
