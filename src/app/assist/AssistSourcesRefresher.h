#pragma once

// Keeps the open conversations in step with the knowledge sources: when the Knowledge pane announces a
// change, the extension catalogue is read again and merged into the application, which detaches from every
// conversation the knowledge sources that no longer exist (AssistKnowledgeSync). Refreshes happen only while
// a conversation holds a session (`isOpen`); `generation` counts refresh starts and closings, and a read
// is used only when the count did not move while it ran, so a later announcement supersedes an earlier
// read and closing the last session voids it. Main thread only.

#include "app/engine/AssistSession.h"
#include "app/extensions/core/ExtensionDescription.h"
#include "app/knowledge/core/KnowledgeSourcesAnnouncer.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar {

class AssistSourcesRefresher final : public QObject {
    Q_OBJECT

public:
    using Catalogue = std::optional<QList<ExtensionDescription>>;
    // Reads the current catalogue; the completion (called once, on any thread) gets none when the read
    // failed or its owner is gone.
    using Load = std::function<void(std::function<void(Catalogue)> completion)>;
    // Takes a freshly read catalogue into the application.
    using Merge = std::function<void(const QList<ExtensionDescription>&)>;

    // Listens to `center` from now on (each announcement later, on the main thread); closed.
    AssistSourcesRefresher(KnowledgeSourcesAnnouncer& center, Load load, Merge merge,
                           QObject* parent = nullptr);
    ~AssistSourcesRefresher() override;

    bool isOpen = false;
    qint64 generation = 0;

    // A conversation took a session.
    void open() { isOpen = true; }
    // No conversation holds a session any more: a read in flight is void.
    void close();

private:
    void sourcesChanged();

    Load load_;
    Merge merge_;
    QMetaObject::Connection observer_;
};

// What the knowledge sources that exist now mean for one conversation's session.
namespace AssistKnowledgeSync {

struct Outcome {
    QStringList detached;  // the knowledge sources removed from the session, in its order

    // The note for the conversation's transcript; none when nothing was detached.
    std::optional<QString> note() const;
};

// Detaches from the session's explicit knowledge list the names that the fresh catalogue's "knowledge"
// entry no longer lists. Automatic knowledge (no list) is never changed, nor is anything when the fresh
// catalogue has no "knowledge" entry. The catalogue before the change is not needed by this rule.
Outcome apply(const QList<ExtensionDescription>& /*previous*/, const QList<ExtensionDescription>& fresh,
              AssistSession& session);

}  // namespace AssistKnowledgeSync

}  // namespace quenmar
