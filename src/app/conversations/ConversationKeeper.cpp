#include "app/conversations/ConversationKeeper.h"

#include "app/assist/core/AssistTabs.h"
#include "app/conversations/ConversationsNotifier.h"
#include "app/conversations/ConversationsSettings.h"
#include "app/engine/EngineQueue.h"
#include "common/DeliverOn.h"
#include "common/InternetDateTime.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>

namespace quenmar {

namespace {

// The sentence of a failed store operation: the store's own, or the description of what went wrong.
ConversationsFailure failureOf(const ConversationsStoreError& error) {
    return error.failure().value_or(ConversationsFailure(error.message()));
}

QStringList storedTabs(const platform::Preferences& defaults) {
    const std::optional<QJsonValue> value = defaults.value(ConversationKeeper::openTabsKey);
    if (!value || !value->isArray()) return {};
    QStringList ids;
    for (const QJsonValue& id : value->toArray()) {
        if (!id.isString()) return {};  // not a list of texts: as good as none
        ids << id.toString();
    }
    return ids;
}

}  // namespace

ConversationKeeper::ConversationKeeper(std::shared_ptr<ConversationsStore> store,
                                       platform::Preferences& defaults, ConversationsQueue& background,
                                       UuidSource uuids, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      defaults_(defaults),
      background_(background),
      uuids_(std::move(uuids)) {
    ConversationsNotifier::shared();  // made here, on the main thread
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ConversationKeeper::finishSaving);
    // Whichever ends first, the event loop or the engines, the last saves go out before the engines stop.
    shutdownHook_ = EngineQueue::addBeforeShutdown([this] {
        if (QThread::currentThread() == thread()) finishSaving();
    });
}

ConversationKeeper::~ConversationKeeper() {
    EngineQueue::removeBeforeShutdown(shutdownHook_);
}

bool ConversationKeeper::hasSavableContent(const KeptConversation& conversation) {
    const AssistSession* session = conversation.session();
    if (!session) return false;
    return !session->turns.isEmpty() || !session->selectedText.isEmpty() ||
           !session->openingAnswer.isEmpty() || !session->sources.isEmpty() ||
           !session->knowledge.value_or(QStringList()).isEmpty() || !session->addedFiles.isEmpty() ||
           !session->requestHistory.isEmpty();
}

QString ConversationKeeper::title(const KeptConversation& conversation,
                                  const QList<SavedTranscriptEntry>& transcript) {
    const auto question = std::find_if(
        transcript.begin(), transcript.end(),
        [](const SavedTranscriptEntry& entry) { return entry.kind == u"message" && entry.role == u"you"; });
    if (question != transcript.end() && question->text) return AssistTabs::title(*question->text);
    const AssistSession* session = conversation.session();
    if (session && !session->selectedText.isEmpty()) return AssistTabs::title(session->selectedText);
    return QStringLiteral("New conversation");
}

void ConversationKeeper::save(const KeptConversationPointer& conversation) {
    if (!conversation || !ConversationsSettings::keep(defaults_) || conversation->isStandalone()) return;
    OpenConversations* owner = conversation->owner();
    // Without tabs only a conversation saved before (or reopened from the history) goes on being saved.
    if (!(owner && owner->tabsEnabled()) && !conversation->saveState().savedID) return;
    if (!hasSavableContent(*conversation) || conversation->isProcessing()) return;
    if (conversation->session()->pendingWebQuestion) return;
    std::optional<Snapshot> taken = snapshot(*conversation);
    if (!taken) return;
    // Only the newest state waits.
    pending_.insert_or_assign(conversation.get(), Waiting{conversation, std::move(*taken)});
    rememberOpenTabs(owner);
    if (!running_.contains(conversation.get())) startNext(conversation);
}

std::optional<ConversationKeeper::Snapshot> ConversationKeeper::snapshot(KeptConversation& conversation) {
    const AssistSession* session = conversation.session();
    if (!session) return std::nullopt;
    ConversationSaveState& state = conversation.saveState();
    if (!state.savedID && !state.firstSaveID) state.firstSaveID = uuidText(uuids_());
    const QList<SavedTranscriptEntry> transcript = conversation.transcriptRecord();
    // Connections attached again are no longer forgotten.
    QStringList forgotten = state.forgottenSystems;
    forgotten.removeIf([&](const QString& name) {
        return std::any_of(session->sources.begin(), session->sources.end(),
                           [&](const AssistSource& source) { return source.name == name; });
    });
    const std::optional<QString> customTitle = conversation.customTitle();
    SavedConversation document = SavedConversation::make(
        *session, transcript, conversation.latestContext(), ConversationsSettings::keepFiles(defaults_),
        state.rememberedFiles, forgotten, customTitle, conversation.groupName());
    QString title = customTitle ? *customTitle : ConversationKeeper::title(conversation, transcript);
    QStringList sources = document.systems;
    return Snapshot{*state.identifier(), std::move(title), std::move(sources), std::move(document),
                    state.saveGeneration};
}

void ConversationKeeper::startNext(const KeptConversationPointer& conversation) {
    const auto waiting = pending_.find(conversation.get());
    if (waiting == pending_.end()) return;
    Snapshot snapshot = std::move(waiting->second.snapshot);
    pending_.erase(waiting);
    running_.insert(conversation.get());
    write(conversation, std::move(snapshot));
}

void ConversationKeeper::write(const KeptConversationPointer& conversation, Snapshot snapshot) {
    // The write finishes also after its conversation has gone (its window closed, the program ending), but
    // its answer does not keep the conversation: queued, it may be the last thing left holding it, and
    // what a conversation holds (its window) must go with its owners.
    auto answer = deliverOn(this, [this, identity = conversation.get(), weak = std::weak_ptr(conversation),
                                   snapshot](const std::optional<QString>& failure) {
        if (const KeptConversationPointer alive = weak.lock()) {
            written(alive, snapshot, failure);
            return;
        }
        running_.erase(identity);
        if (!failure) announceKept();
        // Another conversation made since at the same address may have waited for this write.
        if (const auto waiting = pending_.find(identity); waiting != pending_.end())
            startNext(KeptConversationPointer(waiting->second.conversation));
    });
    background_.submit([store = store_, snapshot = std::move(snapshot), answer = std::move(answer)] {
        std::optional<QString> failure;
        const std::optional<QByteArray> document = encodeJsonValue(snapshot.document.toJson());
        const auto saved = document
                               ? store->save(snapshot.id, snapshot.title, snapshot.sources, *document)
                               : Result<void, ConversationsStoreError>(ConversationsStoreError::encoding());
        if (!saved) {
            const std::optional<ConversationsFailure> own = saved.error().failure();
            failure = own ? own->message()
                          : QStringLiteral("Conversations could not be used: ") + saved.error().message();
        }
        answer(failure);
    });
}

void ConversationKeeper::announceKept() {
    emit ConversationsNotifier::shared().conversationsDidChange();
    emit conversationKept();
}

void ConversationKeeper::written(const KeptConversationPointer& conversation, const Snapshot& snapshot,
                                 const std::optional<QString>& failure) {
    running_.erase(conversation.get());
    ConversationSaveState& state = conversation->saveState();
    const bool sameGeneration = snapshot.generation == state.saveGeneration;
    if (failure) {
        // Once per generation; a write taken before the conversation was cleared says nothing.
        if (sameGeneration && !state.saveFailureShown && conversation->isOpen()) {
            state.saveFailureShown = true;
            conversation->showNote(*failure);
        }
    } else {
        if (sameGeneration) {
            state.saveFailureShown = false;
            if (!state.savedID && state.firstSaveID == snapshot.id) {
                state.savedID = std::exchange(state.firstSaveID, std::nullopt);
                rememberOpenTabs(conversation->owner());
            }
        }
        announceKept();
    }
    startNext(conversation);
}

void ConversationKeeper::cleared(const KeptConversationPointer& conversation) {
    if (!conversation) return;
    pending_.erase(conversation.get());
    ConversationSaveState& state = conversation->saveState();
    ++state.saveGeneration;
    // A first save under way is deleted after it (the queue runs one operation at a time).
    const std::optional<QString> identifier = state.identifier();
    if (!identifier) return;
    const QString id = *identifier;
    state.savedID.reset();
    state.firstSaveID.reset();
    state.rememberedFiles.clear();
    state.forgottenSystems.clear();
    auto announce = deliverOn(this, [] { emit ConversationsNotifier::shared().conversationsDidChange(); });
    background_.submit([store = store_, id, announce = std::move(announce)] {
        // A failed delete is not reported; the change is announced anyway.
        (void)store->remove(id);
        announce();
    });
}

void ConversationKeeper::rememberOpenTabs(OpenConversations* conversations) {
    if (quitting_ || rememberingPaused_ || !conversations || !conversations->tabsEnabled() ||
        !ConversationsSettings::keep(defaults_)) {
        return;
    }
    QStringList ids;
    for (const KeptConversationPointer& conversation : conversations->openInTabOrder()) {
        // A tab whose first save is under way is remembered too: a copy that never came is skipped at start.
        if (const std::optional<QString> id = conversation->saveState().identifier()) ids << *id;
    }
    if (ids != storedTabs(defaults_)) {
        if (ids.isEmpty()) {
            defaults_.remove(openTabsKey);
        } else {
            defaults_.setValue(openTabsKey, QJsonArray::fromStringList(ids));
        }
    }
    const KeptConversationPointer selected = conversations->selected();
    const std::optional<QString> selectedID =
        selected && selected->isOpen() ? selected->saveState().identifier() : std::nullopt;
    if (!selectedID) {
        if (defaults_.contains(selectedTabKey)) defaults_.remove(selectedTabKey);
    } else if (defaults_.stringValue(selectedTabKey) != selectedID) {
        defaults_.setValue(selectedTabKey, *selectedID);
    }
}

QStringList ConversationKeeper::rememberedTabs() const {
    if (!ConversationsSettings::keep(defaults_) || !defaults_.boolValue(tabsKey).value_or(false)) return {};
    return storedTabs(defaults_);
}

std::optional<QString> ConversationKeeper::rememberedSelectedTab() const {
    if (!ConversationsSettings::keep(defaults_)) return std::nullopt;
    return defaults_.stringValue(selectedTabKey);
}

void ConversationKeeper::list(std::function<void(Result<Rows, ConversationsFailure>)> completion) {
    auto answer = deliverOn(this, std::move(completion));
    background_.submit([store = store_, answer = std::move(answer)] {
        auto rows = store->list();
        answer(rows ? Result<Rows, ConversationsFailure>(std::move(*rows)) : failureOf(rows.error()));
    });
}

void ConversationKeeper::load(
    const QString& id, const std::optional<QDateTime>& updatedAt,
    std::function<void(Result<ReopenedConversation, ConversationsFailure>)> completion) {
    auto answer = deliverOn(this, std::move(completion));
    background_.submit([store = store_, id, updatedAt, answer = std::move(answer)] {
        const auto bytes = store->load(id);
        if (!bytes) {
            // A reply of the wrong shape is as unreadable as a document of the wrong shape.
            answer(bytes.error().failure().value_or(ConversationsFailure(
                SavedConversationRefusal(SavedConversationRefusal::unreadable).message())));
            return;
        }
        const auto document = readSavedConversation(*bytes);
        if (!document) {
            answer(ConversationsFailure(document.error().message()));
            return;
        }
        answer(document->reopened(updatedAt));
    });
}

void ConversationKeeper::reopen(const QStringList& ids, bool fill, const QStringList& skip, qint64 limit,
                                std::function<void(Result<Reopened, ConversationsFailure>)> completion) {
    auto answer = deliverOn(this, std::move(completion));
    background_.submit([store = store_, ids, fill, skip, limit, answer = std::move(answer)] {
        const auto stored = store->reopen(ids, fill, skip, limit);
        if (!stored) {
            answer(failureOf(stored.error()));
            return;
        }
        Reopened reopened;
        for (const ConversationsStore::Stored& item : *stored) {
            // What cannot be opened here is left out without a word.
            const auto document = readSavedConversation(item.document);
            if (!document) continue;
            reopened.append({item.id, document->reopened(parseInternetDateTime(item.updatedAt))});
        }
        answer(std::move(reopened));
    });
}

void ConversationKeeper::remove(const QString& id,
                                std::function<void(std::optional<ConversationsFailure>)> completion) {
    auto answer =
        deliverOn(this, [completion = std::move(completion)](std::optional<ConversationsFailure> failure) {
            if (!failure) emit ConversationsNotifier::shared().conversationsDidChange();
            completion(std::move(failure));
        });
    background_.submit([store = store_, id, answer = std::move(answer)] {
        const auto removed = store->remove(id);
        answer(removed ? std::nullopt : std::optional<ConversationsFailure>(failureOf(removed.error())));
    });
}

void ConversationKeeper::finishSaving() {
    quitting_ = true;
    // Their answers never come (the event loop has ended): the waiting snapshots are written now, after the
    // writes under way.
    std::map<const KeptConversation*, Waiting> waiting;
    waiting.swap(pending_);
    for (auto& [identity, entry] : waiting) write(entry.conversation, std::move(entry.snapshot));
    background_.waitUntilIdle(quitWait_);
}

}  // namespace quenmar
