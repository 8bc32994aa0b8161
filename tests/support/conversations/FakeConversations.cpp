#include "support/conversations/FakeConversations.h"

namespace quenmar::test {

std::shared_ptr<FakeConversation> FakeConversation::asked(const QString& question) {
    auto conversation = std::make_shared<FakeConversation>();
    AssistSession session;
    session.logSessionKey = QStringLiteral("LOG");
    session.turns = {AssistTurn{QStringLiteral("user"), question},
                     AssistTurn{QStringLiteral("assistant"), QStringLiteral("The logs fill it.")}};
    conversation->assistSession = session;
    conversation->transcript = {
        SavedTranscriptEntry{QStringLiteral("message"), QStringLiteral("you"), question, std::nullopt},
        SavedTranscriptEntry{QStringLiteral("message"), QStringLiteral("quenmar"),
                             QStringLiteral("The logs fill it."), std::nullopt}};
    return conversation;
}

OpenConversations* FakeConversation::owner() const {
    return ownedBy;
}

void FakeConversation::keep() {
    if (!standalone && keeper) keeper->save(shared_from_this());
}

void FakeConversation::closeOrCancel() {
    ++closed;
    shown = false;
}

void FakeConversation::reopen(const ReopenedConversation& conversation, const QString& id,
                              const QString& model, const WindowPlacement& place) {
    assistSession = conversation.session;
    transcript = conversation.transcript;
    context = conversation.context;
    title = conversation.name;
    group = conversation.group;
    state.rememberedFiles = conversation.remembered;
    state.forgottenSystems = conversation.systems;
    state.savedID = id;
    notes << conversation.notes;
    shown = true;
    reopenings << Reopening{id, model, bool(place)};
    if (place) place(nullptr);
}

std::shared_ptr<FakeConversation> FakeOpenConversations::add(std::shared_ptr<FakeConversation> conversation) {
    conversation->ownedBy = this;
    conversation->keeper = keeper;
    conversation->shown = true;
    conversations << conversation;
    selectedConversation = conversation;
    return conversation;
}

void FakeOpenConversations::addSaved(int count) {
    for (int i = 1; i <= count; ++i) {
        auto conversation = FakeConversation::asked(QStringLiteral("Question %1").arg(i));
        conversation->state.savedID = QStringLiteral("S%1").arg(i);
        add(conversation);
    }
}

std::shared_ptr<FakeConversation> FakeOpenConversations::fake(
    const KeptConversationPointer& conversation) const {
    for (const auto& candidate : conversations)
        if (candidate.get() == conversation.get()) return candidate;
    return nullptr;
}

QList<KeptConversationPointer> FakeOpenConversations::open() const {
    QList<KeptConversationPointer> open;
    for (const auto& conversation : conversations)
        if (conversation->shown) open << conversation;
    return open;
}

KeptConversationPointer FakeOpenConversations::active() const {
    if (selectedConversation && selectedConversation->shown) return selectedConversation;
    const QList<KeptConversationPointer> shown = open();
    if (!shown.isEmpty()) return shown.last();
    return conversations.isEmpty() ? nullptr : conversations.first();
}

void FakeOpenConversations::show(const KeptConversationPointer& conversation) {
    selectedConversation = fake(conversation);
    shownConversations << selectedConversation;
}

void FakeOpenConversations::opened(const KeptConversationPointer& conversation) {
    const auto opened = fake(conversation);
    opened->shown = true;
    selectedConversation = opened;
}

void FakeOpenConversations::openedInBackground(const KeptConversationPointer& conversation) {
    fake(conversation)->shown = true;
}

std::shared_ptr<FakeConversation> FakeOpenConversations::newTab() {
    auto conversation = std::make_shared<FakeConversation>();
    conversation->ownedBy = this;
    conversation->keeper = keeper;
    conversations << conversation;
    return conversation;
}

KeptConversationPointer FakeOpenConversations::conversationForNewWork() {
    const KeptConversationPointer current = active();
    const bool emptyOrClosed =
        current && (!current->isOpen() || !ConversationKeeper::hasSavableContent(*current));
    if (tabs) {
        if (emptyOrClosed) return current;
        if (openCount() >= kTabLimit) return nullptr;
        return newTab();
    }
    return current ? current : newTab();
}

KeptConversationPointer FakeOpenConversations::conversationForRestore() {
    if (!tabs) return nullptr;
    const KeptConversationPointer current = active();
    if (current && (!current->isOpen() || !ConversationKeeper::hasSavableContent(*current))) return current;
    if (openCount() < kTabLimit) return newTab();
    return nullptr;
}

WindowPlacement FakeOpenConversations::restorePlacement(bool) {
    return [this](QObject*) { ++placements; };
}

void FakeOpenConversations::finishedRestoring(const KeptConversationPointer& selecting, bool inFront) {
    finishes << Finish{fake(selecting), inFront};
    if (selecting && selecting->isOpen()) selectedConversation = fake(selecting);
}

}  // namespace quenmar::test
