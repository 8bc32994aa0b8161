// What the user sends from the composer, and the chips that show what the conversation reads.

#include "app/assistwindow/AssistWindowController.h"

namespace quenmar {

std::optional<QString> AssistWindowController::acceptedInput(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || isProcessing_ || !conversational_) return std::nullopt;
    return trimmed;
}

void AssistWindowController::send() {
    submit(window_->composerText());
}

void AssistWindowController::submit(const QString& text) {
    const std::optional<QString> input = acceptedInput(text);
    if (!input) return;
    if (input->startsWith(QLatin1Char('/'))) {
        submitCommand(*input);
    } else {
        submitQuestion(*input);
    }
}

void AssistWindowController::submitQuestion(const QString& question) {
    if (sendBlockedReason_) {
        // The question stays in the composer for later.
        if (blockedSendPresenter) blockedSendPresenter(*sendBlockedReason_, window_->windowObject());
        return;
    }
    window_->dismissSuggestions();
    if (askHandler) askHandler(question);
}

void AssistWindowController::submitCommand(const QString& command) {
    if (commandHandler) commandHandler(command);
}

void AssistWindowController::refreshChips() {
    AssistChipsLook& look = controls_.chips;
    look.systemCommand = chipState_.systemCommand;
    look.systemTitle = chipState_.systemTitle();
    look.systemToolTip = chipState_.systemTooltip();
    look.systemAccented = !chipState_.attached.isEmpty();
    look.model = chipState_.model;
    look.filesTitle = chipState_.filesTitle();
    look.filesAccented = !chipState_.addedFiles.isEmpty();
    look.ringFraction = conversational_ ? chipState_.contextFraction : std::nullopt;
}

void AssistWindowController::selectLanguageButton(const QString& name) {
    if (name == QLatin1String("English")) {
        controls_.chosenLanguage = TranslationLanguage::english;
    } else if (name == QLatin1String("Spanish")) {
        controls_.chosenLanguage = TranslationLanguage::spanish;
    } else {
        controls_.chosenLanguage.reset();
    }
}

void AssistWindowController::positionAtRightEdge() {
    // The window manager places the window until the window's own placement rules are in.
}

}  // namespace quenmar
