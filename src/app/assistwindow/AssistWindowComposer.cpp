// What the user sends from the composer, the "/" list that completes it, the chips that show what the
// conversation reads, and the window's controls: language, answer length, web search, Replace and Clear.
// Every action becomes one call of an owner's handler or a change of the window.

#include "app/assistwindow/AssistWindowController.h"

#include "app/assistwindow/AssistWindowTexts.h"
#include "app/assistwindow/core/AssistAccent.h"
#include "common/Utf8.h"

namespace quenmar {

namespace {

constexpr int kEnglishTag = 0;
constexpr int kSpanishTag = 1;

const QString kEnglish = QStringLiteral("English");
const QString kSpanish = QStringLiteral("Spanish");

}  // namespace

std::optional<QString> AssistWindowController::acceptedInput(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || isProcessing_ || !conversational_) return std::nullopt;
    // A pasted text may hold half a surrogate pair; the conversation keeps only whole ones.
    return withPairedSurrogates(trimmed);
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
        presentBlockedSend(*sendBlockedReason_);
        return;
    }
    window_->dismissSuggestions();
    if (askHandler) askHandler(question);
}

void AssistWindowController::submitCommand(const QString& command) {
    window_->dismissSuggestions();
    window_->setComposerText(QString(), 0);
    appendBubble(MessageRole::you, command);
    if (commandHandler) commandHandler(command);
}

// --- The "/" list -------------------------------------------------------------------------------------

void AssistWindowController::composerTextChanged(const QString& text) {
    refreshSuggestions(text);
    // Why Escape kept the window holds only while a question is typed.
    if (text.trimmed().isEmpty() && uncoverStatus(AssistWindowTexts::escapeKeepsQuestion(tabbed_))) push();
}

void AssistWindowController::refreshSuggestions(const QString& text) {
    const QList<AssistSuggestion> suggestions =
        AssistCommandSuggestions::suggestions(text, availableExtensions);
    // A text that already is the only completion needs no list.
    if (suggestions.size() == 1 && suggestions.first().completion == text) {
        window_->dismissSuggestions();
        return;
    }
    window_->showSuggestions(suggestions);
}

bool AssistWindowController::handleSuggestionKey(AssistComposerCommand command, bool shift) {
    if (!window_->suggestionsShowing()) return false;
    switch (command) {
        case AssistComposerCommand::moveUp:
            window_->moveSuggestionSelection(-1);
            return true;
        case AssistComposerCommand::moveDown:
            window_->moveSuggestionSelection(1);
            return true;
        case AssistComposerCommand::insertNewline:
            // Shift-Return stays the composer's: a new line.
            if (shift) return false;
            return window_->takeSelectedSuggestion();
        case AssistComposerCommand::insertTab:
            return window_->takeSelectedSuggestion();
        case AssistComposerCommand::cancel:
            window_->dismissSuggestions();
            return true;
    }
    return false;
}

void AssistWindowController::take(const AssistSuggestion& suggestion) {
    putIntoComposer(suggestion.completion);
    if (suggestion.expectsArgument) {
        refreshSuggestions(suggestion.completion);
    } else {
        window_->dismissSuggestions();
    }
}

void AssistWindowController::putIntoComposer(const QString& text) {
    window_->setComposerText(text, int(text.size()));
    window_->focusComposer();
}

// --- Chips --------------------------------------------------------------------------------------------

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

void AssistWindowController::systemChipClicked() {
    if (!controls_.systemChipEnabled || !conversational_) return;
    window_->popUpMenu(makeSystemMenu(), AssistMenuAnchor::systemChip);
}

void AssistWindowController::filesChipClicked() {
    window_->popUpMenu(makeFilesMenu(), AssistMenuAnchor::filesChip);
}

// --- Window controls ----------------------------------------------------------------------------------

void AssistWindowController::selectLanguageButton(const QString& name) {
    if (name == kEnglish) {
        controls_.chosenLanguage = TranslationLanguage::english;
    } else if (name == kSpanish) {
        controls_.chosenLanguage = TranslationLanguage::spanish;
    } else {
        controls_.chosenLanguage.reset();
    }
    styleLanguageButtons();
}

void AssistWindowController::styleLanguageButtons() {
    // A named accent colours the chosen button's title too; the system's accent leaves it plain.
    const bool named = AssistAccentSettings::accent(defaults_) != AssistAccent::system;
    const AssistAccentPalette::Style palette = resolvePalette();
    for (int i = 0; i < int(controls_.languages.size()); ++i) {
        const bool active = controls_.chosenLanguage && int(*controls_.chosenLanguage) == i;
        AssistLanguageLook& look = controls_.languages[i];
        look.active = active;
        look.bezel = active ? std::optional<QColor>(palette.fill.toColor()) : std::nullopt;
        look.title = active && named ? std::optional<QColor>(palette.onFill.toColor()) : std::nullopt;
    }
}

void AssistWindowController::pickLanguage(int tag) {
    if (tag != kEnglishTag && tag != kSpanishTag) return;
    selectLanguageButton(tag == kEnglishTag ? kEnglish : kSpanish);
    push();
    if (languageHandler)
        languageHandler(tag == kEnglishTag ? TranslationLanguage::english : TranslationLanguage::spanish);
}

void AssistWindowController::detailChanged() {
    defaults_.setValue(kAnswerDetailKey, rawValue(selectedDetail()));
    if (regenerateHandler) regenerateHandler(selectedDetail());
}

void AssistWindowController::webToggled() {
    // The button's new look comes back through configureWebToggle.
    if (!controls_.webEnabled) return;
    if (webToggleHandler) webToggleHandler(!controls_.webOn);
}

void AssistWindowController::replaceSelection() {
    if (latestAnswer_.isEmpty()) return;
    if (replaceHandler) replaceHandler(latestAnswer_);
}

void AssistWindowController::clearConversation() {
    if (!conversational_ || isProcessing_) return;
    if (clearTranscriptHandler) clearTranscriptHandler();
}

}  // namespace quenmar
