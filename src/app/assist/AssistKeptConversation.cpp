#include "app/assist/AssistKeptConversation.h"

#include "app/assist/AssistConversation.h"
#include "app/assist/AssistConversations.h"
#include "app/assist/core/AssistTabs.h"

namespace quenmar {

namespace {

template <class List>
QList<KeptConversationPointer> keptList(const List& conversations) {
    QList<KeptConversationPointer> kept;
    kept.reserve(qsizetype(conversations.size()));
    for (const auto& conversation : conversations) kept << keptPointer(conversation);
    return kept;
}

}  // namespace

KeptConversationPointer keptPointer(const std::shared_ptr<AssistConversation>& conversation) {
    if (!conversation) return nullptr;
    return KeptConversationPointer(conversation, &conversation->kept());
}

std::shared_ptr<AssistConversation> assistConversation(const KeptConversationPointer& conversation) {
    const auto* kept = dynamic_cast<const KeptAssistConversation*>(conversation.get());
    if (!kept) return nullptr;
    return std::shared_ptr<AssistConversation>(conversation, &kept->conversation());
}

// --- One conversation -------------------------------------------------------------------------------------

ConversationSaveState& KeptAssistConversation::saveState() {
    return conversation_.saveState;
}

const AssistSession* KeptAssistConversation::session() const {
    return conversation_.session ? &*conversation_.session : nullptr;
}

std::optional<AssistContext> KeptAssistConversation::latestContext() const {
    return conversation_.latestContext;
}

std::optional<QString> KeptAssistConversation::groupName() const {
    return conversation_.groupName;
}

bool KeptAssistConversation::isOpen() const {
    return conversation_.isOpen;
}

bool KeptAssistConversation::isStandalone() const {
    return conversation_.isStandalone;
}

OpenConversations* KeptAssistConversation::owner() const {
    return conversation_.owner ? &conversation_.owner->openConversations() : nullptr;
}

void KeptAssistConversation::keep() {
    conversation_.keep();
}

bool KeptAssistConversation::isProcessing() const {
    return conversation_.controller().isProcessing();
}

std::optional<QString> KeptAssistConversation::customTitle() const {
    return conversation_.controller().customTitle();
}

QList<SavedTranscriptEntry> KeptAssistConversation::transcriptRecord() const {
    return conversation_.controller().transcriptRecord();
}

void KeptAssistConversation::showNote(const QString& text) {
    conversation_.controller().appendBubble(MessageRole::note, text);
}

void KeptAssistConversation::showTabLimit() {
    // The limit's note stands once, in the tab in front, while the limit holds.
    if (conversation_.owner) conversation_.owner->showTabLimitNote();
}

void KeptAssistConversation::closeOrCancel() {
    conversation_.controller().closeOrCancel();
}

void KeptAssistConversation::reopen(const ReopenedConversation& conversation, const QString& id,
                                    const QString& model, const WindowPlacement& place) {
    conversation_.reopen(conversation, id, model, place);
}

void KeptAssistConversation::refreshAfterReopen() {
    conversation_.refreshWebToggle();
    conversation_.refreshChips();
}

void KeptAssistConversation::setHoldsSourcesRefresher(bool holds) {
    conversation_.holdsSourcesRefresher = holds;
}

// --- The collection ---------------------------------------------------------------------------------------

bool OpenAssistConversations::tabsEnabled() const {
    return conversations_.tabsEnabled && conversations_.tabsEnabled();
}

QList<KeptConversationPointer> OpenAssistConversations::open() const {
    return keptList(conversations_.open());
}

QList<KeptConversationPointer> OpenAssistConversations::openInTabOrder() const {
    return keptList(conversations_.openInTabOrder());
}

KeptConversationPointer OpenAssistConversations::selected() const {
    return keptPointer(conversations_.selected.lock());
}

KeptConversationPointer OpenAssistConversations::active() const {
    return keptPointer(conversations_.active());
}

void OpenAssistConversations::show(const KeptConversationPointer& conversation) {
    if (const auto assist = assistConversation(conversation)) conversations_.show(assist);
}

void OpenAssistConversations::opened(const KeptConversationPointer& conversation) {
    if (const auto assist = assistConversation(conversation)) conversations_.opened(assist);
}

void OpenAssistConversations::openedInBackground(const KeptConversationPointer& conversation) {
    if (const auto assist = assistConversation(conversation)) conversations_.openedInBackground(assist);
}

KeptConversationPointer OpenAssistConversations::conversationForNewWork() {
    return keptPointer(conversations_.conversationForNewWork());
}

KeptConversationPointer OpenAssistConversations::conversationForRestore() {
    return keptPointer(conversations_.conversationForRestore());
}

WindowPlacement OpenAssistConversations::restorePlacement(bool inFront) {
    return conversations_.restorePlacement(inFront);
}

void OpenAssistConversations::finishedRestoring(const KeptConversationPointer& selecting, bool inFront) {
    conversations_.finishedRestoring(assistConversation(selecting), inFront);
}

}  // namespace quenmar
