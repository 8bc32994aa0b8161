/*
 * Turns announcements of changed knowledge sources into catalogue reads and works out what a fresh
 * catalogue means for a session. Each announcement while open starts its own read, numbered by
 * `generation`; the result reaches the merge function only if that number still stands. The apply
 * function then drops missing names from a session, and its outcome words the note.
 */
#include "app/assist/AssistSourcesRefresher.h"

#include "common/ResumeOnMainThread.h"

#include <QCoroTask>
#include <QPointer>

namespace quenmar {
namespace {

// Awaits one catalogue read and merges it while nothing superseded or voided it.
QCoro::Task<> refresh(QPointer<AssistSourcesRefresher> refresher, AssistSourcesRefresher::Load load,
                      AssistSourcesRefresher::Merge merge, qint64 started) {
    auto reading = resumeOnMainThread(std::move(load), AssistSourcesRefresher::Catalogue());
    const AssistSourcesRefresher::Catalogue read = co_await reading;
    // The refresher is tested first because the other conditions read its members, and it may have
    // been destroyed during the wait.
    if (!refresher || !refresher->isOpen || refresher->generation != started || !read) co_return;
    merge(*read);
}

}  // namespace

AssistSourcesRefresher::AssistSourcesRefresher(KnowledgeSourcesAnnouncer& center, Load load, Merge merge,
                                               QObject* parent)
    : QObject(parent), load_(std::move(load)), merge_(std::move(merge)) {
    // Queued: an announcement made in the middle of the pane's own work is handled after it.
    observer_ = connect(&center, &KnowledgeSourcesAnnouncer::sourcesChanged, this,
                        &AssistSourcesRefresher::sourcesChanged, Qt::QueuedConnection);
}

AssistSourcesRefresher::~AssistSourcesRefresher() {
    disconnect(observer_);
}

void AssistSourcesRefresher::close() {
    isOpen = false;
    // Clearing `isOpen` alone would not do: after a quick reopening, a read begun before the
    // closing would count again.
    ++generation;
}

void AssistSourcesRefresher::sourcesChanged() {
    if (!isOpen) return;
    // The raised number is passed on. Two announcements at 4 start reads 5 and 6; when read 5
    // returns it finds 6 and is dropped.
    refresh(this, load_, merge_, ++generation);
}

namespace AssistKnowledgeSync {

std::optional<QString> Outcome::note() const {
    if (detached.isEmpty()) return std::nullopt;
    const bool one = detached.size() == 1;
    return detached.join(QStringLiteral(", ")) + (one ? QStringLiteral(" was") : QStringLiteral(" were")) +
           QStringLiteral(" removed from Knowledge, so it is no longer attached. What ") +
           (one ? QStringLiteral("it") : QStringLiteral("they")) +
           QStringLiteral(" returned stays in the conversation.");
}

Outcome apply(const QList<ExtensionDescription>&, const QList<ExtensionDescription>& fresh,
              AssistSession& session) {
    Outcome outcome;
    const auto entry = std::find_if(fresh.cbegin(), fresh.cend(), [](const ExtensionDescription& each) {
        return each.command == QLatin1String("knowledge");
    });
    // No explicit list means automatic knowledge, which has no names to remove.
    if (entry == fresh.cend() || !session.knowledge) return outcome;
    // A copy, so that detaching cannot disturb the list being walked.
    const QStringList explicitNames = *session.knowledge;
    for (const QString& name : explicitNames) {
        // A name is reported only if detachKnowledge confirms the removal. With "a" and "b" in the
        // session and only "b" in the catalogue, "a" is tried.
        if (!entry->sources.contains(name) && session.detachKnowledge(name, {})) outcome.detached << name;
    }
    return outcome;
}

}  // namespace AssistKnowledgeSync

}  // namespace quenmar
