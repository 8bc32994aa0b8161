#include "app/conversations/ConversationHistory.h"

#include "app/conversations/ConversationsSettings.h"

#include <QPointer>
#include <QTimer>

#include <deque>

namespace quenmar {

namespace {

const QString kNothingSaved = QStringLiteral("No conversations are saved yet.");

}  // namespace

// One restore of saved conversations into tabs, stepped one conversation per turn of the event loop.
struct ConversationHistory::Restore {
    int pass = 0;
    std::deque<std::pair<QString, ReopenedConversation>> conversations;
    std::optional<QString> selecting;
    bool inFront = false;
    std::function<void(int)> completion;
    KeptConversationPointer previousSelection;
    qsizetype openBefore = 0;
    KeptConversationPointer lastRestored;
};

ConversationHistory::ConversationHistory(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {
    if (!dependencies_.hop) {
        dependencies_.hop = [this](std::function<void()> step) {
            QTimer::singleShot(0, this, std::move(step));
        };
    }
    deleteConfirmer_ = [this](const ConversationDeleteRequest& request, QObject* window,
                              std::function<void(bool)> answer) {
        ConversationDeletePrompt::present(dependencies_.dialogs, request, window, std::move(answer));
    };
    // A window on screen lists a conversation as soon as it is kept.
    connect(&dependencies_.keeper, &ConversationKeeper::conversationKept, this, [this] {
        if (view_ && view_->isShown()) listAgain();
    });
}

ConversationHistory::~ConversationHistory() = default;

void ConversationHistory::buildViewIfNeeded() {
    if (view_) return;
    view_ = dependencies_.makeView();
    view_->onFilterChanged = [this](const QString& text) {
        history_.filter = text;
        refreshTable();
    };
    view_->onSelectionChanged = [this] { updateButtons(); };
    view_->onOpen = [this] {
        if (const std::optional<ConversationHistoryRow> row = selectedRow()) open(*row);
    };
    view_->onDelete = [this] { deleteClicked(); };
    view_->showStatus(statusText_);
    refreshTable();
}

void ConversationHistory::show() {
    buildViewIfNeeded();
    // The window comes at once; the list follows when the store answers.
    listAgain();
    view_->present();
}

void ConversationHistory::listAgain() {
    dependencies_.keeper.list([history = QPointer(this)](auto result) {
        if (history) history->reload(result);
    });
}

void ConversationHistory::reload(const Result<ConversationKeeper::Rows, ConversationsFailure>& result) {
    if (result) {
        history_.setRows(*result);
        setStatus(result->isEmpty() ? kNothingSaved : QString());
    } else {
        history_.setRows({});
        setStatus(result.error().message());
    }
    refreshTable();
}

void ConversationHistory::setStatus(const QString& text) {
    statusText_ = text;
    if (view_) view_->showStatus(text);
}

void ConversationHistory::refreshTable() {
    if (!view_) return;
    view_->showRows(history_.visible());
    updateButtons();
}

std::optional<ConversationHistoryRow> ConversationHistory::selectedRow() const {
    if (!view_) return std::nullopt;
    const QList<ConversationHistoryRow> visible = history_.visible();
    const int index = view_->selectedRow();
    if (index < 0 || index >= visible.size()) return std::nullopt;
    return visible.at(index);
}

void ConversationHistory::updateButtons() {
    if (!view_) return;
    const std::optional<ConversationHistoryRow> row = selectedRow();
    view_->enableButtons(row && !row->unreadable, row.has_value());
}

KeptConversationPointer ConversationHistory::openConversation(const QString& savedID) const {
    for (const KeptConversationPointer& conversation : dependencies_.manager.open()) {
        if (conversation->saveState().identifier() == savedID) return conversation;
    }
    return nullptr;
}

QStringList ConversationHistory::openSavedIDs() const {
    QStringList ids;
    for (const KeptConversationPointer& conversation : dependencies_.manager.open()) {
        if (const std::optional<QString> id = conversation->saveState().identifier()) ids << *id;
    }
    return ids;
}

void ConversationHistory::open(const ConversationHistoryRow& row, std::function<void()> completion) {
    if (!completion) completion = [] {};
    if (row.unreadable) {
        completion();
        return;
    }
    if (const KeptConversationPointer conversation = openConversation(row.id)) {
        dependencies_.manager.show(conversation);
        completion();
        return;
    }
    dependencies_.keeper.load(
        row.id, row.date,
        [history = QPointer(this), id = row.id, completion = std::move(completion)](auto result) {
            if (history) {
                if (result) {
                    history->opened(id, *result);
                } else {
                    history->setStatus(result.error().message());
                }
            }
            completion();
        });
}

void ConversationHistory::opened(const QString& id, const ReopenedConversation& reopened) {
    OpenConversations& manager = dependencies_.manager;
    // Opened meanwhile (a double click on an open row, say).
    if (const KeptConversationPointer conversation = openConversation(id)) {
        manager.show(conversation);
        return;
    }
    const KeptConversationPointer target = manager.conversationForNewWork();
    if (!target) {
        if (const KeptConversationPointer active = manager.active()) {
            active->showTabLimit();
            manager.show(active);
        }
        return;
    }
    if (target->isProcessing()) {
        target->showNote(QStringLiteral(
            "A question is running in this conversation. Wait for it to finish, or stop it, then open "
            "the conversation again."));
        manager.show(target);
        return;
    }
    target->reopen(reopened, id, dependencies_.model(), {});
    manager.opened(target);
    if (target->session()) target->refreshAfterReopen();
    target->setHoldsSourcesRefresher(true);
    if (dependencies_.reopened) dependencies_.reopened(target);
    dependencies_.keeper.rememberOpenTabs(&manager);
}

void ConversationHistory::deleteClicked() {
    const std::optional<ConversationHistoryRow> row = selectedRow();
    if (!row) return;
    const ConversationDeleteRequest request{.tabOpen = openConversation(row->id) != nullptr};
    deleteConfirmer_(request, view_->window(), [history = QPointer(this), row = *row](bool confirmed) {
        if (history && confirmed) history->remove(row);
    });
}

void ConversationHistory::remove(const ConversationHistoryRow& row) {
    dependencies_.keeper.remove(row.id, [history = QPointer(this), id = row.id](auto failure) {
        if (!history) return;
        if (failure) {
            history->setStatus(failure->message());
            return;
        }
        OpenConversations& manager = history->dependencies_.manager;
        if (const KeptConversationPointer conversation = history->openConversation(id)) {
            // The only conversation without tabs stays open; it only forgets its saved copy.
            if (!manager.tabsEnabled() && manager.open().size() < 2) {
                conversation->saveState().savedID.reset();
                conversation->saveState().firstSaveID.reset();
            } else {
                history->dependencies_.keeper.cleared(conversation);
                conversation->closeOrCancel();
            }
        }
        history->history_.remove(id);
        history->setStatus(history->history_.rows.isEmpty() ? kNothingSaved : QString());
        history->refreshTable();
    });
}

bool ConversationHistory::keepingTabs() const {
    return ConversationsSettings::keep(dependencies_.keeper.defaults()) &&
           dependencies_.manager.tabsEnabled();
}

void ConversationHistory::bringBackTabs(const QStringList& remembered,
                                        const std::optional<QString>& selecting, bool inFront,
                                        std::function<void(int)> completion) {
    if (!keepingTabs()) return;
    const bool anyOpen = !dependencies_.manager.open().isEmpty();
    // Saved first, so that they get their identifiers and count as open below.
    for (const KeptConversationPointer& conversation : dependencies_.manager.open()) {
        if (!conversation->saveState().identifier() && ConversationKeeper::hasSavableContent(*conversation))
            conversation->keep();
    }
    dependencies_.keeper.reopen(remembered, true, openSavedIDs(), kRestoreLimit,
                                [history = QPointer(this), selecting = anyOpen ? std::nullopt : selecting,
                                 inFront, completion = std::move(completion)](auto result) {
                                    if (!history) return;
                                    if (!result) {
                                        if (completion) completion(0);
                                        return;
                                    }
                                    history->restore(std::move(*result), selecting, inFront, completion);
                                });
}

void ConversationHistory::restore(ConversationKeeper::Reopened conversations,
                                  const std::optional<QString>& selecting, bool inFront,
                                  std::function<void(int)> completion) {
    auto restore = std::make_shared<Restore>();
    restore->pass = ++restorePass_;
    restore->conversations.assign(std::make_move_iterator(conversations.begin()),
                                  std::make_move_iterator(conversations.end()));
    restore->selecting = selecting;
    restore->inFront = inFront;
    restore->completion = std::move(completion);
    const KeptConversationPointer selected = dependencies_.manager.selected();
    restore->previousSelection = selected && selected->isOpen() ? selected : nullptr;
    restore->openBefore = dependencies_.manager.open().size();
    // The half-restored set of tabs is not remembered.
    dependencies_.keeper.setRememberingPaused(true);
    step(restore);
}

void ConversationHistory::step(const std::shared_ptr<Restore>& restore) {
    // A newer restore has taken over.
    if (restore->pass != restorePass_) return;
    OpenConversations& manager = dependencies_.manager;
    if (keepingTabs()) {
        while (!restore->conversations.empty() && openConversation(restore->conversations.front().first))
            restore->conversations.pop_front();
        if (!restore->conversations.empty() && manager.open().size() < kRestoreLimit) {
            if (const KeptConversationPointer target = manager.conversationForRestore()) {
                const auto [id, reopened] = std::move(restore->conversations.front());
                restore->conversations.pop_front();
                // A busy window keeps its question; this conversation is not brought back.
                if (!target->isProcessing()) {
                    target->reopen(reopened, id, dependencies_.model(),
                                   manager.restorePlacement(restore->inFront));
                    manager.openedInBackground(target);
                    if (target->session()) target->refreshAfterReopen();
                    target->setHoldsSourcesRefresher(true);
                    restore->lastRestored = target;
                }
                dependencies_.hop([history = QPointer(this), restore] {
                    if (history) history->step(restore);
                });
                return;
            }
        }
    }

    dependencies_.keeper.setRememberingPaused(false);
    if (keepingTabs()) {
        KeptConversationPointer selecting =
            restore->selecting ? openConversation(*restore->selecting) : nullptr;
        if (!selecting) {
            selecting = restore->previousSelection ? (restore->inFront ? restore->previousSelection : nullptr)
                                                   : restore->lastRestored;
        }
        manager.finishedRestoring(selecting, restore->inFront);
        dependencies_.keeper.rememberOpenTabs(&manager);
    }
    if (restore->lastRestored && dependencies_.reopened) dependencies_.reopened(restore->lastRestored);
    if (restore->completion)
        restore->completion(int(std::max<qsizetype>(0, manager.open().size() - restore->openBefore)));
}

}  // namespace quenmar
