// Opening a chat, bringing remembered tabs back, the tab commands, the tab-limit note and export.

#include "app/assist/AssistController.h"

#include "app/assist/core/AssistTabs.h"
#include "app/assist/core/LogSessionKey.h"
#include "app/conversations/MarkdownTranscript.h"
#include "platform/Preferences.h"

#include <QSaveFile>

namespace quenmar {

namespace {

constexpr qsizetype kRestoreLimit = 8;

}  // namespace

bool AssistController::tabsSwitch() const {
    return dependencies_.defaults &&
           dependencies_.defaults->boolValue(QStringLiteral("assistTabs")).value_or(false);
}

bool AssistController::keepsConversations() const {
    return conversations_ && conversations_->keeper && conversations_->keeper->keepsConversations();
}

AssistTabHistory* AssistController::tabHistory() const {
    if (!conversations_ || !conversations_->keeper || !dependencies_.history) return nullptr;
    return dependencies_.history();
}

void AssistController::startAskSession(bool fromDock, bool forceNewTab) {
    if (!conversations_) return;
    // A tab opened now would stand under a prompt that asks about another tab: the chat waits for its
    // answer, and the prompt comes to the front with the keyboard meanwhile.
    if (conversations_->closePromptOpen()) {
        const QPointer<AssistController> self(this);
        conversations_->afterClosePrompt([self, fromDock, forceNewTab] {
            if (self) self->startAskSession(fromDock, forceNewTab);
        });
        return;
    }
    std::shared_ptr<AssistConversation> conversation;
    if (forceNewTab) {
        conversations_->revealAskWindow(nullptr);
        const bool tabs = conversations_->tabsEnabled();
        conversations_->applyLayout();
        if (!tabs || conversations_->open().size() >= AssistTabs::kTabLimit) {
            showTabLimit();
            return;
        }
        conversation = conversations_->newTab(nullptr);
    } else {
        if (conversations_->windowHidden && !conversations_->open().empty()) {
            conversations_->revealAskWindow(nullptr);
            return;
        }
        conversation = conversations_->conversationForNewWork();
        if (!conversation) {
            showTabLimit();
            return;
        }
        // With tabs off the one window is reused; while its question runs, starting afresh would drop the
        // Stop and throw the answer away: the running conversation is shown instead.
        if (!conversations_->tabsEnabled() && conversation->isOpen &&
            (conversations_->isRunning(*conversation) || conversation->controller().isProcessing())) {
            conversations_->show(conversation);
            return;
        }
    }
    conversation->startedNew();
    conversation->translationSelection.reset();
    AssistSession fresh;
    fresh.logSessionKey = makeLogSessionKey();
    conversation->session = fresh;
    const bool keeping = conversations_->tabsEnabled() && keepsConversations();
    conversation->controller().showChat(dependencies_.host->configuration().model, fromDock, keeping,
                                        nullptr);
    conversations_->opened(conversation);
    conversation->refreshWebToggle();
    conversation->refreshChips();
    conversation->holdsSourcesRefresher = true;
    sourcesRefresher().open();
    dependencies_.host->reloadExtensionCatalog({});
    // The window is up before the engine has read a saved conversation: the remembered tabs join it.
    if (!forceNewTab) restoreSavedTabs();
}

void AssistController::conversationReopened() {
    sourcesRefresher().open();
    dependencies_.host->reloadExtensionCatalog({});
}

void AssistController::restoreSavedTabs() {
    if (didRestoreTabs_ || !conversations_ || !conversations_->keeper) return;
    didRestoreTabs_ = true;
    AssistTabHistory* history = tabHistory();
    if (!conversations_->tabsEnabled() || !keepsConversations() || !history) return;
    // Those a failed or dismissed restore left over come first; the remembered list may have been
    // rewritten since.
    const QStringList ids =
        (tabsToRestore_.isEmpty() ? history->rememberedTabs() : tabsToRestore_).mid(0, kRestoreLimit);
    tabsToRestore_.clear();
    if (ids.isEmpty()) return;
    conversations_->restoringBesideOpen = true;
    conversations_->restoreWithheld = false;
    const QPointer<AssistController> self(this);
    history->restoreTabs(ids, [self, ids](int) {
        if (!self || !self->conversations_) return;
        AssistConversations& conversations = *self->conversations_;
        const bool withheld = conversations.restoreWithheld;
        conversations.restoringBesideOpen = false;
        conversations.restoreWithheld = false;
        // A tab already open is skipped rather than added, so the count of added tabs does not tell.
        for (const auto& conversation : conversations.open()) {
            if (conversation->saveState.savedID && ids.contains(*conversation->saveState.savedID)) return;
        }
        // Nothing came back: the keeper failed, or every Ask window was closed before it answered. The
        // next opening tries again, once for a failure, so that no kept conversation is lost.
        if (withheld || !self->retriedRestore_) {
            self->retriedRestore_ = self->retriedRestore_ || !withheld;
            self->tabsToRestore_ = ids;
            self->didRestoreTabs_ = false;
        }
    });
}

void AssistController::tabsSettingMayHaveChanged() {
    const bool on = tabsSwitch();
    if (on && !tabsWereOn_ && conversations_ && conversations_->tabsEnabled() && keepsConversations()) {
        if (AssistTabHistory* history = tabHistory()) {
            if (!conversations_->open().empty()) {
                history->bringBackTabs(history->rememberedTabs(), history->rememberedSelectedTab(), false);
            } else {
                didRestoreTabs_ = false;
            }
            tabsWereOn_ = true;
            return;
        }
    }
    tabsWereOn_ = on;
}

void AssistController::openNewAssistTab() {
    if (!conversations_ || !conversations_->tabsEnabled()) return;
    if (conversations_->open().size() < AssistTabs::kTabLimit) {
        startAskSession(false, true);
    } else {
        showTabLimit();
    }
}

void AssistController::showTabLimit() {
    if (conversations_) conversations_->showTabLimitNote();
}

void AssistController::renameAssistTab() {
    if (!conversations_ || !conversations_->tabsEnabled()) return;
    const auto active = conversations_->active();
    if (!active || !active->isOpen || !dependencies_.renamePrompt) return;
    AssistWindowController& window = active->controller();
    const std::weak_ptr<AssistConversation> weak = active;
    dependencies_.renamePrompt(
        {QStringLiteral("Rename Tab"), QStringLiteral("Leave it empty to use the automatic name."),
         window.window().title()},
        window.window().windowObject(), [weak](std::optional<QString> typed) {
            // The tab may have closed, or tabs gone off, while the prompt was open.
            const auto renamed = weak.lock();
            if (!typed || !renamed || !renamed->isOpen || !renamed->controller().tabbed()) return;
            renamed->controller().setCustomTitle(AssistTabs::name(*typed));
            renamed->keep();
        });
}

void AssistController::showNextAssistTab() {
    if (conversations_) conversations_->showOffset(1);
}

void AssistController::showPreviousAssistTab() {
    if (conversations_) conversations_->showOffset(-1);
}

void AssistController::showConversationHistory() {
    if (!conversations_ || !conversations_->tabsEnabled() || !keepsConversations()) return;
    if (AssistTabHistory* history = tabHistory()) {
        history->show();
    } else if (dependencies_.showHistory) {
        dependencies_.showHistory();
    }
}

void AssistController::saveTranscript(const QString& text,
                                      const std::shared_ptr<AssistConversation>& conversation) {
    QObject* window = conversation ? conversation->controller().window().windowObject() : nullptr;
    if (!window || !dependencies_.exportPanel) return;
    Dependencies::ExportRequest request;
    request.suggestedName = QStringLiteral("Quenmar session.md");
    // The type offered follows the transcript's form; the suggested name stays the same.
    request.filter = MarkdownTranscript::enabled() ? QStringLiteral("Markdown (*.md)")
                                                   : QStringLiteral("Plain text (*.txt)");
    // Only true when no copy is kept: not for a conversation the keeper saves or has saved.
    if (!conversation->keeping() && !conversation->saveState.savedID)
        request.message =
            QStringLiteral("This is the only copy. Quenmar did not save the session anywhere else.");
    const std::weak_ptr<AssistConversation> weak = conversation;
    dependencies_.exportPanel(window, request, [weak, text](const std::optional<QString>& path) {
        const auto held = weak.lock();
        if (!path || !held) return;
        QSaveFile file(*path);
        const QByteArray bytes = text.toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            held->controller().showError(QStringLiteral("Could not save the transcript: ") +
                                         file.errorString());
    });
}

}  // namespace quenmar
