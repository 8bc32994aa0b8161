// Files added to a conversation: read one after another by the main runner's engine, kept in the session
// and announced with one note; and detaching every system so that files can be asked about on their own.

#include "app/assist/AssistController.h"

#include "app/assist/AssistFileRecords.h"
#include "common/DeliverOn.h"

#include <QMetaObject>

namespace quenmar {

void AssistController::addAssistFiles(const QStringList& paths,
                                      const std::shared_ptr<AssistConversation>& conversation) {
    // The reading runs as a task of the main loop; this returns at once.
    QMetaObject::invokeMethod(
        this,
        [this, paths, weak = std::weak_ptr<AssistConversation>(conversation)] { readFiles(paths, weak, {}); },
        Qt::QueuedConnection);
}

void AssistController::readFiles(QStringList paths, std::weak_ptr<AssistConversation> conversation,
                                 QList<AssistAddedFile> added) {
    const auto held = conversation.lock();
    // A conversation whose session ended (or that is gone) takes no further files and no summary.
    if (!held || !held->session) return;
    if (paths.isEmpty()) {
        if (!added.isEmpty()) {
            held->controller().appendBubble(MessageRole::note, AssistFiles::addedNote(added));
            held->keep();
        }
        return;
    }
    const QString path = paths.takeFirst();
    dependencies_.runner.queries->readAskFile(
        path, deliverOn(this, [this, paths, conversation, added](AskFileOutcome outcome) mutable {
            const auto reading = conversation.lock();
            if (!reading || !reading->session) return;
            if (auto file = reading->receiveAddedFile(outcome)) added.append(*file);
            readFiles(paths, conversation, added);
        }));
}

void AssistController::detachAllForFiles(AssistConversation& conversation) {
    if (!conversation.session) return;
    AssistSession& session = *conversation.session;
    QStringList names;
    for (const AssistSource& source : session.sources) names << source.name;
    names << session.knowledge.value_or(QStringList{});
    const QList<AssistSource> attached = session.sources;
    for (const AssistSource& source : attached) session.detachSource(source.command);
    if (session.knowledge && !session.knowledge->isEmpty()) session.detachKnowledge(std::nullopt, {});
    conversation.refreshChips();
    conversation.refreshWebToggle();
    conversation.refreshChips();
    if (!names.isEmpty()) {
        conversation.controller().appendBubble(
            MessageRole::note, QStringLiteral("No longer reading ") + names.join(QStringLiteral(", ")) +
                                   QStringLiteral(". What it returned is no longer used; attach it again to "
                                                  "start afresh."));
    }
    conversation.keep();
}

}  // namespace quenmar
